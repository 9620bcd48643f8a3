// The screen calls a drawing makes, in order, on a fresh screen.
#pragma once

#include <vector>

#include "platform/screen.h"

namespace pelmorin::testing {

template <typename Draw>
std::vector<ScreenCall> recordedCalls(Draw&& draw) {
  Screen screen;
  std::vector<ScreenCall> log;
  screen.setCallLog(&log);
  draw(screen);
  return log;
}

}  // namespace pelmorin::testing
