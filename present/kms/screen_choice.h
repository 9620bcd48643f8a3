// Which screen the console's picture goes to, chosen from what the DRM
// device reports: its first connected output, that output's preferred mode,
// and a CRTC that can drive it. Pure, so that any device's report can be
// replayed in a test.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace pelmorin {

struct ScreenMode {
  int width = 0;
  int height = 0;
  int clockKilohertz = 0;  // the pixel clock
  int totalWidth = 0;      // pixels a line takes, blanking and all
  int totalHeight = 0;     // lines a frame takes
  bool interlaced = false;
  bool doubleScan = false;
  bool preferred = false;
};

struct ScreenOutput {
  std::uint32_t id = 0;
  bool connected = false;
  std::vector<ScreenMode> modes;
  // The CRTC driving the output now (0: none), and those that could.
  std::uint32_t currentCrtc = 0;
  std::vector<std::uint32_t> possibleCrtcs;
};

struct ScreenChoice {
  std::size_t output = 0;  // index into the outputs
  std::size_t mode = 0;    // index into that output's modes
  std::uint32_t crtc = 0;
  bool operator==(const ScreenChoice&) const = default;
};

// Frames a second the mode shows; 0 when it does not say.
double refreshRate(const ScreenMode& mode);

// Nothing when no output is connected with a mode and a CRTC.
std::optional<ScreenChoice> chooseScreen(const std::vector<ScreenOutput>& outputs);

// What paces the console's frames: the flip's completion at each vertical
// blank where the device has them and no rate was asked for, otherwise the
// clock at the rate asked for, or at the mode's refresh (60 when the mode
// does not say).
struct ConsolePacing {
  bool byVerticalBlank = false;
  double framesPerSecond = 0;  // for the clock; infinity: unpaced
  bool operator==(const ConsolePacing&) const = default;
};
ConsolePacing choosePacing(double askedFramesPerSecond, bool hasVerticalBlank, double modeRefresh);

}  // namespace pelmorin
