// A chart started on a scripted clock and date, ready for frames: the state,
// the screen and the ChartIo, as the real run has them.
#pragma once

#include "app/frame_loop.h"
#include "tests/support/scripted_io.h"

namespace pelmorin::testing {

struct StartedChart {
  StartedChart(float clockSeconds, const char* date) : io(clockSeconds, date) {
    startChart(state, screen, io);
  }

  // One frame; false when it read Escape.
  bool frame() { return runFrame(state, screen, io); }
  void frames(long count) {
    for (long i = 0; i < count; ++i) frame();
  }
  const Picture& picture() const { return screen.picture(); }

  ScriptedIo io;
  ChartState state;
  Screen screen;
};

// The picture after `frames` frames from a start at this clock and date.
inline Picture pictureAfter(float clockSeconds, const char* date, long frames) {
  StartedChart chart(clockSeconds, date);
  chart.frames(frames);
  return chart.picture();
}

}  // namespace pelmorin::testing
