// The degree scale across the strip's centre row, its labels on text row 15
// and the fixed meridian mark at x = 324.
#pragma once

#include "app/chart_state.h"
#include "platform/screen.h"

namespace pelmorin {

// Baseline and 101 ticks, each erased one pixel to the left of where it goes.
void drawScaleRibbon(const ChartState& state, Screen& screen);
// The labels of every tenth degree; label frames only.
void drawDegreeLabels(const ChartState& state, Screen& screen);
void drawMeridianMark(Screen& screen);

}  // namespace pelmorin
