#include "sky/ecliptic.h"

#include <cmath>

namespace pelmorin {
namespace {
using Real = long double;

constexpr float amplitude = 39.166668f;  // 23.5 height units of 5/3 pixel
constexpr int curveColour = 9;
}  // namespace

float eclipticRowExact(float piApprox, float angle) {
  const Real radians = Real(piApprox) * angle / 180 + piApprox;
  return static_cast<float>(100 - std::sin(radians) * amplitude);
}

float eclipticRow(float piApprox, float angle) {
  // The long double sine costs several times the rest of a frame; the double
  // one rounds to the same float on every angle the curve can take.
  const double radians = double(piApprox) * angle / 180 + piApprox;
  return static_cast<float>(100 - std::sin(radians) * amplitude);
}

void drawEcliptic(const ChartState& s, Screen& screen) {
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
