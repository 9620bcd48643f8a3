// The sun: a white circle on the centre row where the sun's angle stands.
#pragma once

#include "app/chart_state.h"
#include "platform/screen.h"

namespace pelmorin {

// Whether the sun's angle is among the 80 degrees shown. A sun angle below
// zero is also looked for one turn up, so the sun stays in view while the
// strip's edge has passed 280 degrees.
bool sunInView(const ChartState& state);

// Call only while sunInView holds.
void drawSunMarker(const ChartState& state, Screen& screen);

}  // namespace pelmorin
