// The chart in a window of the desktop, through SDL.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "present/presenter.h"

namespace pelmorin {

// nullptr and an error when no window can be opened.
std::unique_ptr<Presenter> openWindowPresenter(const PresenterOptions& options, std::string& error);

// Called once, with the display's name, when the connection to the window's
// display breaks; the process then ends with status 1.
void onWindowDisplayLost(std::function<void(const std::string& display)> lastWord);

// Whether a window could be opened here (a display is reachable).
bool windowDisplayReachable();

// The display a window would be opened on, as the environment names it, for
// messages: "the display ':0' named by DISPLAY"; "" when none is named.
std::string namedDisplay();
inline constexpr const char* noDisplayNamed =
    "no display is named (DISPLAY and WAYLAND_DISPLAY are unset)";

}  // namespace pelmorin
