// The star figures and marker lines of the nine cells in view.
#pragma once

#include "app/chart_state.h"
#include "platform/screen.h"

namespace pelmorin {

void drawStarField(const ChartState& state, Screen& screen);

}  // namespace pelmorin
