// The chart in a window of the desktop, through SDL.
#pragma once

#include <memory>
#include <string>

#include "present/presenter.h"

namespace pelmorin {

// nullptr and an error when no window can be opened.
std::unique_ptr<Presenter> openWindowPresenter(const PresenterOptions& options, std::string& error);

// Whether a window could be opened here (a display is reachable).
bool windowDisplayReachable();

}  // namespace pelmorin
