#include "sky/sun_marker.h"

#include "platform/numbers.h"

namespace pelmorin {
namespace {

bool shown(Real angle, Real edge) { return angle <= edge && angle > edge - 80; }

// The angle at which the sun stands on the strip: its own, or one turn up.
Real placedSunAngle(const ChartState& s) {
  if (shown(s.sunAngle, s.edgeAngle)) return s.sunAngle;
  return Real(s.sunAngle) + 360;
}
}  // namespace

bool sunInView(const ChartState& s) {
  return shown(s.sunAngle, s.edgeAngle) || shown(Real(s.sunAngle) + 360, s.edgeAngle);
}

void drawSunMarker(const ChartState& s, Screen& screen) {
  const Real markerX = (s.edgeAngle - placedSunAngle(s)) * 8 + s.pixelPhase + 4;
  screen.drawCircle(static_cast<float>(markerX - 1), 100, 13, 0);
  screen.drawCircle(static_cast<float>(markerX), 100, 13, 15);
}

}  // namespace pelmorin
