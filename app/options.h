// The command line. With no arguments the chart runs as it always has; the
// options choose only how it is shown and where its clock and date come from.
#pragma once

#include <optional>
#include <string>

#include "platform/wall_clock.h"

namespace pelmorin {

enum class Display { automatic, window, terminal, headless };

struct ChartOptions {
  Display display = Display::automatic;
  std::optional<LocalMoment> at;
  bool frozen = false;
  std::optional<long long> frames;  // end at the end of this frame
  std::string snapshot;             // PNG written when the chart ends
  double framesPerSecond = 0;       // 0: the presenter's default; inf: no pacing
  bool mute = false;
  bool windowed = false;
  bool sextants = false;
  bool help = false;
  bool version = false;
};

struct ParsedOptions {
  ChartOptions options;
  std::string error;  // one line naming the option and its form; empty when fine
};

ParsedOptions parseOptions(int argc, const char* const* argv);

extern const char* const helpText;

}  // namespace pelmorin
