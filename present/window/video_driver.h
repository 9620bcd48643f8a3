// Which of SDL's video drivers the window takes: the one the environment's
// display names, never one of SDL's stand-ins that show nothing unless it is
// asked for by name.
#pragma once

namespace pelmorin {

// Drivers whose own framebuffer is cheap to update in parts; on these SDL
// would otherwise back the window surface with a GL texture.
bool hasOwnFramebuffer(const char* driver);
// SDL's stand-ins open "windows" nobody can see.
bool isRealVideoDriver(const char* name);
// Names the driver of the display the environment names, and turns SDL's
// own signal handlers off (ours note stop signals).
void chooseVideoDriver();
// The driver SDL_VIDEODRIVER asks for, when it is not one of the displays'
// own (x11, wayland): that driver fails by itself, whatever DISPLAY says.
const char* driverAskedFor();

}  // namespace pelmorin
