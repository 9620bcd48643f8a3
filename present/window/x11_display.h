// What the window needs of the X display beneath SDL: which keys are down,
// its socket to wait on, and a last word when the connection to the display
// breaks. Each does nothing where the window is on another kind of display.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>

namespace pelmorin {

// The depth of the window's X display in bits a pixel; 0 when not on X.
int x11Depth(SDL_Window* window);

// The socket of the window's X display, to wait on for its events; -1 when
// not on X.
int x11Connection(SDL_Window* window);

// Whether the window's X display has sent anything not yet taken: on its
// socket, or already read into Xlib's queue. True when not on X.
bool x11EventsWaiting(SDL_Window* window);

// Whether a key other than a modifier is held down on the window's display.
bool x11KeyHeld(SDL_Window* window);

// Called once, with the display's name, when the connection to the X display
// breaks; the process then ends with status 1. (Xlib would end it at once,
// and nothing could be put back.)
void onX11DisplayLost(std::function<void(const std::string& display)> lastWord);

}  // namespace pelmorin
