#include "present/kms/screen_choice.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelmorin {

double refreshRate(const ScreenMode& mode) {
  if (mode.clockKilohertz <= 0 || mode.totalWidth <= 0 || mode.totalHeight <= 0) return 0;
  double rate = mode.clockKilohertz * 1000.0 / (double(mode.totalWidth) * mode.totalHeight);
  if (mode.interlaced) rate *= 2;
  if (mode.doubleScan) rate /= 2;
  return rate;
}

namespace {

// The output's own preferred mode; failing that the largest, then the
// fastest, as a screen that names none is best shown at its full size.
// Nothing when no mode has a size.
std::optional<std::size_t> chooseMode(const std::vector<ScreenMode>& modes) {
  const auto area = [](const ScreenMode& m) { return std::int64_t(m.width) * m.height; };
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < modes.size(); ++i) {
    const ScreenMode& m = modes[i];
    if (m.width <= 0 || m.height <= 0) continue;
    if (!best) {
      best = i;
      continue;
    }
    const ScreenMode& b = modes[*best];
    if (m.preferred != b.preferred) {
      if (m.preferred) best = i;
    } else if (area(m) > area(b) || (area(m) == area(b) && refreshRate(m) > refreshRate(b))) {
      best = i;
    }
  }
  return best;
}

}  // namespace

std::optional<ScreenChoice> chooseScreen(const std::vector<ScreenOutput>& outputs) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const ScreenOutput& output = outputs[i];
    if (!output.connected) continue;
    const std::optional<std::size_t> mode = chooseMode(output.modes);
    // The CRTC already driving it keeps the console's own arrangement.
    const std::uint32_t crtc =
        output.currentCrtc != 0 ? output.currentCrtc
                                : (output.possibleCrtcs.empty() ? 0 : output.possibleCrtcs.front());
    if (mode && crtc != 0) return ScreenChoice{i, *mode, crtc};
  }
  return std::nullopt;
}

ConsolePacing choosePacing(double asked, bool hasVerticalBlank, double modeRefresh) {
  if (asked > 0) return {false, asked};
  if (hasVerticalBlank) return {true, std::numeric_limits<double>::infinity()};
  return {false, modeRefresh > 0 && std::isfinite(modeRefresh) ? modeRefresh : 60.0};
}

}  // namespace pelmorin
