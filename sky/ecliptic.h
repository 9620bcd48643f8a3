// The ecliptic: a sine curve of single light-blue pixels, one per degree.
#pragma once

#include "app/chart_state.h"
#include "platform/screen.h"

namespace pelmorin {

void drawEcliptic(const ChartState& state, Screen& screen);

// The pixel row (a real) of the curve at a sky angle, as the 64-bit-mantissa
// evaluation gives it.
float eclipticRowExact(float piApprox, float angle);

// The same row by a cheaper sine: equal to eclipticRowExact for every angle
// the curve takes (1 to 374 with the chart's pi), which a test checks.
float eclipticRow(float piApprox, float angle);

}  // namespace pelmorin
