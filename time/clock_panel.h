// The time of day at the top right and the date at the bottom right, read
// afresh in every frame.
#pragma once

#include "platform/chart_io.h"
#include "platform/screen.h"

namespace pelmorin {

void drawClockPanel(Screen& screen, ChartIo& io);

}  // namespace pelmorin
