#include "sky/ecliptic.h"

#include <array>
#include <cmath>

#include "platform/numbers.h"

namespace pelmorin {
namespace {

constexpr float amplitude = 39.166668f;  // 23.5 height units of 5/3 pixel
constexpr int curveColour = 9;
// sin(x) for the curve's arguments (about 3.2 to 9.7 radians): reduced by
// whole turns and folded into [-pi/2, pi/2], then the odd Taylor series to
// x^19, whose next term is below 3e-16 there. Accurate to a few units in the
// last place of a double, far inside what rounding the row to a float keeps.
double curveSine(double x) {
  constexpr double twoPiHigh = 6.283185307179586;  // 2 pi, split in two parts
  constexpr double twoPiLow = 2.4492935982947064e-16;
  constexpr double piHigh = 3.141592653589793;
  constexpr double piLow = 1.2246467991473532e-16;
  const auto turns = static_cast<double>(std::llrint(x * (1 / twoPiHigh)));
  double r = (x - turns * twoPiHigh) - turns * twoPiLow;
  if (r > piHigh / 2) r = (piHigh - r) + piLow;
  else if (r < -piHigh / 2) r = (-piHigh - r) - piLow;
  // The terms in pairs (Estrin's scheme), so that they are summed side by side.
  constexpr double c3 = -1.0 / 6, c5 = 1.0 / 120, c7 = -1.0 / 5040, c9 = 1.0 / 362880,
                   c11 = -1.0 / 39916800, c13 = 1.0 / 6227020800, c15 = -1.0 / 1307674368000,
                   c17 = 1.0 / 355687428096000, c19 = -1.0 / 121645100408832000;
  const double r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
  const double low = (c3 + c5 * r2) + (c7 + c9 * r2) * r4;
  const double high = (c11 + c13 * r2) + (c15 + c17 * r2) * r4 + c19 * r8;
  return r + r * r2 * (low + high * r8);
}

constexpr float chartPi = 3.1416f;
constexpr int largestAngle = 374;

}  // namespace

float eclipticRowExact(float piApprox, float angle) {
  const long double radians = static_cast<long double>(piApprox) * angle / 180 + piApprox;
  return static_cast<float>(100 - std::sin(radians) * amplitude);
}

float eclipticRow(float piApprox, float angle) {
  // The long double sine costs several times the rest of a frame; this one
  // rounds to the same float on every angle the curve can take.
  const double radians = double(piApprox) * angle / 180 + piApprox;
  return static_cast<float>(100 - curveSine(radians) * amplitude);
}

namespace {

// The row at every whole angle the curve takes, with the chart's pi: made
// once, as each frame takes 202 of them.
const std::array<float, largestAngle + 1>& chartRows() {
  static const auto rows = [] {
    std::array<float, largestAngle + 1> made{};
    for (int angle = 1; angle <= largestAngle; ++angle)
      made[static_cast<std::size_t>(angle)] = eclipticRow(chartPi, static_cast<float>(angle));
    return made;
  }();
  return rows;
}

}  // namespace

void drawEcliptic(const ChartState& s, Screen& screen) {
  // The chart's own state: whole angles and columns, the rows from the table.
  const auto edge = wholeWithin(s.edgeAngle, 1, 360), offset = wholeWithin(s.cellOffset, 0, 9);
  if (edge && offset && s.piApprox == chartPi) {
    const auto& rows = chartRows();
    for (int stepIndex = 86; stepIndex >= -14; --stepIndex) {
      const int curveX = 8 * stepIndex + *offset + 4;
      int curveAngle = *edge - stepIndex;
      int eraseAngle = curveAngle - 1;  // before either wraps, as below
      if (curveAngle < 1) curveAngle += 360;
      if (eraseAngle < 1) eraseAngle += 360;
      screen.plotPoint(static_cast<float>(curveX - 8), rows[static_cast<std::size_t>(eraseAngle)],
                       0);
      screen.plotPoint(static_cast<float>(curveX), rows[static_cast<std::size_t>(curveAngle)],
                       curveColour);
    }
    return;
  }
  for (int stepIndex = 86; stepIndex >= -14; --stepIndex) {
    const Real curveX = 8 * Real(stepIndex) + s.cellOffset + 4;
    auto curveAngle = static_cast<float>(Real(s.edgeAngle) - stepIndex);
    // The erase takes the angle below the point's own, before either wraps.
    auto eraseAngle = static_cast<float>(Real(curveAngle) - 1);
    if (curveAngle < 1) curveAngle = static_cast<float>(Real(curveAngle) + 360);
    if (eraseAngle < 1) eraseAngle = static_cast<float>(Real(eraseAngle) + 360);
    const float curveY = eclipticRow(s.piApprox, curveAngle);
    const float eraseY = eclipticRow(s.piApprox, eraseAngle);
    screen.plotPoint(static_cast<float>(curveX - 8), eraseY, 0);
    screen.plotPoint(static_cast<float>(curveX), curveY, curveColour);
  }
}

}  // namespace pelmorin
