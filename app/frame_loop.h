// Start-up and the frame loop: the order in which everything is drawn.
#pragma once

#include "app/chart_state.h"
#include "platform/chart_io.h"
#include "platform/screen.h"

namespace pelmorin {

inline const char* const chartTitle = "pelmorin chart northern hemisphere";

// Prepares the screen, prints the title, fixes the angles and prints the
// sun's value; the first frame then has pixelStep 0.
void startChart(ChartState& state, Screen& screen, ChartIo& io);

// One frame. Returns false when Escape was read in it: the chart ends.
bool runFrame(ChartState& state, Screen& screen, ChartIo& io);

// startChart, then frames until Escape.
void runChart(ChartState& state, Screen& screen, ChartIo& io);

}  // namespace pelmorin
