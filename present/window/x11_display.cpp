/*
 * Reaches through SDL to the Xlib connection beneath a window. Each query starts from
 * x11DisplayOf, where null picks that query's fallback answer. The loss handler needs no window
 * and holds for the whole process.
 */
#include "present/window/x11_display.h"

#include <poll.h>

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>

namespace pelmorin {
namespace {

Display* x11DisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL checks this version to know the struct's layout, and the query fails without it.
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return nullptr;
  return info.info.x11.display;
}

std::function<void(const std::string&)>& lastWordOnLoss() {
  static std::function<void(const std::string&)> lastWord;
  return lastWord;
}

// Xlib ends the process once this returns; it must not return at all.
int displayLost(Display* display) {
  static bool once = false;
  if (!once && lastWordOnLoss()) {
    // Set before the call, so a last word that lands here again goes straight to _exit.
    once = true;
    const char* name = display ? DisplayString(display) : nullptr;
    lastWordOnLoss()(name ? name : "");
  }
  _exit(1);
}

}  // namespace

int x11Depth(SDL_Window* window) {
  Display* display = x11DisplayOf(window);
  return display ? DefaultDepth(display, DefaultScreen(display)) : 0;
}

int x11Connection(SDL_Window* window) {
  Display* display = x11DisplayOf(window);
  return display ? ConnectionNumber(display) : -1;
}

bool x11EventsWaiting(SDL_Window* window) {
  Display* display = x11DisplayOf(window);
  if (display == nullptr || XEventsQueued(display, QueuedAlready) > 0) return true;
  pollfd socket{ConnectionNumber(display), POLLIN, 0};
  // The zero timeout returns at once; an error (-1) counts as waiting too.
  return poll(&socket, 1, 0) != 0;
}

bool x11KeyHeld(SDL_Window* window) {
  Display* display = x11DisplayOf(window);
  if (display == nullptr) return false;
  char keys[32];
  XQueryKeymap(display, keys);
  // Modifiers held (a Shift, say) type nothing, and SDL keeps track of them.
  if (XModifierKeymap* modifiers = XGetModifierMapping(display)) {
    for (int i = 0; i < 8 * modifiers->max_keypermod; ++i) {
      const KeyCode code = modifiers->modifiermap[i];
      // One bit a key code: code 38 is bit 6 of byte 4. Unused slots hold 0.
      if (code != 0) keys[code / 8] = static_cast<char>(keys[code / 8] & ~(1 << (code % 8)));
    }
    XFreeModifiermap(modifiers);
  }
  for (const char byte : keys)
    if (byte != 0) return true;
  return false;
}

void onX11DisplayLost(std::function<void(const std::string&)> lastWord) {
  // Stored first, so the handler finds it from the start.
  lastWordOnLoss() = std::move(lastWord);
  XSetIOErrorHandler(displayLost);
}

}  // namespace pelmorin
