// The ecliptic: a sine curve of single light-blue pixels, one per degree.
#pragma once

#include "app/chart_state.h"
#include "platform/screen.h"

namespace pelmorin {

void drawEcliptic(const ChartState& state, Screen& screen);

// The pixel row (a real) of the curve at a sky angle.
float eclipticRow(float piApprox, float angle);

}  // namespace pelmorin
