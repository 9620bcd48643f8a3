// The time of day at the top right and the date at the bottom right, read
// afresh in every frame.
#pragma once

#include "platform/chart_io.h"
#include "platform/screen.h"

namespace pelmorin {

void drawClockPanel(Screen& screen, ChartIo& io);

// The whole hours, minutes and seconds the panel shows for a clock reading.
struct PanelTime {
  float hours = 0;
  float minutes = 0;
  float seconds = 0;
};
PanelTime panelTime(float clockSeconds);

}  // namespace pelmorin
