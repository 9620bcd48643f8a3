#include "present/window/video_driver.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "present/window/presenter.h"
#include "process/quiet_errors.h"

namespace pelmorin {
namespace {

// An environment variable's value; nullptr when it is unset or empty.
const char* variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

bool hasOwnFramebuffer(const char* driver) {
  return driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "offscreen") == 0);
}

bool isRealVideoDriver(const char* name) {
  return name && std::strcmp(name, "dummy") != 0 && std::strcmp(name, "offscreen") != 0 &&
         std::strcmp(name, "evdev") != 0;
}

// SDL tries its drivers in turn, and probing for Wayland without a Wayland
// display complains on standard error: take the one the environment names.
void chooseVideoDriver() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (variable("SDL_VIDEODRIVER")) return;
  const bool x11 = variable("DISPLAY") != nullptr;
  const bool wayland = variable("WAYLAND_DISPLAY") != nullptr;
  if (x11 && !wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (wayland && !x11) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
}

const char* driverAskedFor() {
  const char* driver = variable("SDL_VIDEODRIVER");
  if (!driver || SDL_strcasecmp(driver, "x11") == 0 || SDL_strcasecmp(driver, "wayland") == 0)
    return nullptr;
  return driver;
}

std::string namedDisplay() {
  if (const char* driver = driverAskedFor())
    return std::string("SDL's video driver '") + driver + "' named by SDL_VIDEODRIVER";
  if (const char* x11 = variable("DISPLAY"))
    return std::string("the display '") + x11 + "' named by DISPLAY";
  if (const char* wayland = variable("WAYLAND_DISPLAY"))
    return std::string("the Wayland display '") + wayland + "' named by WAYLAND_DISPLAY";
  return {};
}

bool windowDisplayReachable() {
  // Without a display named anywhere, don't let the video drivers probe (and
  // complain on standard error) at all.
  if (!variable("DISPLAY") && !variable("WAYLAND_DISPLAY") && !variable("SDL_VIDEODRIVER"))
    return false;
  chooseVideoDriver();
  QuietStandardError quiet;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const bool reachable =
      isRealVideoDriver(SDL_GetCurrentVideoDriver()) && SDL_GetNumVideoDisplays() > 0;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return reachable;
}

}  // namespace pelmorin
