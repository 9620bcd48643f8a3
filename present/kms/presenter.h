// The chart full-screen on the Linux console through KMS: the DRM device's
// connected screen in its preferred mode, the picture scaled as the window
// scales it, keys from the console's tty. No desktop, no root.
#pragma once

#include <memory>
#include <string>

#include "present/presenter.h"

namespace pelmorin {

// Whether standard input is a Linux virtual terminal and no desktop is
// named (DISPLAY, WAYLAND_DISPLAY): where the chart may take the console.
bool consoleWithoutDesktop();

// nullptr and the one line saying why when the console's screen cannot be
// had (no DRM device, no permission, another program holds it).
std::unique_ptr<Presenter> openKmsPresenter(const PresenterOptions& options, std::string& error);

}  // namespace pelmorin
