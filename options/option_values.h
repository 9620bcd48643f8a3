// What the chart can be asked at start, and the check of each value as it
// was typed: shared by the command line and the web page's query, so that a
// value means the same and a bad one gets the same line in both.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/wall_clock.h"

namespace pelmorin {

enum class Display { automatic, window, terminal, kms, headless };
// In a terminal: the image protocol, or the character picture, and the
// characters it may use; automatic asks the terminal and the locale.
enum class Graphics { automatic, kitty, sixel, cells };
enum class Charset { automatic, ascii, blocks, quadrants, sextants };

struct ChartOptions {
  Display display = Display::automatic;
  std::optional<LocalMoment> at;
  bool frozen = false;
  std::optional<long long> frames;  // end at the end of this frame
  std::string snapshot;             // PNG written when the chart ends
  std::string record;               // GIF of every frame shown
  double framesPerSecond = 0;       // 0: the presenter's default; inf: no pacing
  bool mute = false;
  bool windowed = false;
  bool sextants = false;  // the old name of --charset=sextants
  Graphics graphics = Graphics::automatic;
  Charset charset = Charset::automatic;
  bool help = false;
  bool version = false;
};

// Each sets its option from the value given to it, or returns the error: one
// line naming the option, its form and what was given (not yet escaped for
// printing). "" when the value is good.
std::string takeDisplay(std::string_view value, ChartOptions& options);
std::string takeAt(std::string_view value, ChartOptions& options);
std::string takeFrames(std::string_view value, ChartOptions& options);
std::string takeFramesPerSecond(std::string_view value, ChartOptions& options);
std::string takeSnapshot(std::string_view value, ChartOptions& options);
std::string takeRecord(std::string_view value, ChartOptions& options);
std::string takeGraphics(std::string_view value, ChartOptions& options);
std::string takeCharset(std::string_view value, ChartOptions& options);

// What one option needs of another, once all are taken.
std::string checkTogether(const ChartOptions& options);

// The clock the options ask for: the system's, or one from --at, running on
// or frozen.
std::unique_ptr<WallClock> openClock(const ChartOptions& options);

}  // namespace pelmorin
