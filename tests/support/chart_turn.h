// The chart's pictures over one full turn of the strip (2,880 frames),
// drawn once per moment and shared by the tests and benchmarks that go
// through them all.
#pragma once

#include <string>
#include <vector>

#include "tests/support/started_chart.h"

namespace pelmorin::testing {

inline constexpr int framesPerTurn = 2880;

// The pictures of the turn after the first one (so that every figure has
// come round once), on a clock standing at `seconds` past midnight.
inline std::vector<Picture> turnPictures(float seconds = 43200, const char* date = "06-21-2025") {
  StartedChart chart(seconds, date);
  chart.io.keepTones = false;
  chart.frames(framesPerTurn);
  std::vector<Picture> turn;
  turn.reserve(framesPerTurn);
  for (int i = 0; i < framesPerTurn; ++i) {
    chart.frame();
    turn.push_back(chart.picture());
  }
  return turn;
}

}  // namespace pelmorin::testing
