/*
 * Turns SDL's key and text events into queued keys. A press queues what keyFromSdl gives; plain
 * characters come by the text event instead. While heldFromBefore_ is set, both are dropped.
 */
#include "present/window/window_keys.h"

#include "present/window/sdl_keys.h"
#include "present/window/x11_display.h"

namespace pelmorin {

WindowKeys::Asked WindowKeys::keyDown(const SDL_KeyboardEvent& key) {
  if (heldFromBefore_) return Asked::nothing;
  const SDL_Keycode sym = key.keysym.sym;
  const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
  const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
  // Cleared by each press that counts, so an Alt key that brought no text can't swallow a later
  // key's.
  textOfAltKey_ = false;
  if (sym == SDLK_F11 || (enter && alt))
    return key.repeat ? Asked::nothing : Asked::fullScreenToggled;
  std::string typed = keyFromSdl(sym, key.keysym.mod);
  // Alt with a character key still types that character as text, which
  // must not arrive as a second key.
  textOfAltKey_ = alt && !typed.empty() && sym > 0 && sym < 0x7F;
  keys_.push(std::move(typed));
  return Asked::nothing;
}

void WindowKeys::keyUp(SDL_Window* window) {
  // A release can only clear the flag; focusGained alone sets it.
  if (heldFromBefore_) heldFromBefore_ = x11KeyHeld(window);
}

void WindowKeys::text(const char* text) {
  if (heldFromBefore_) return;
  if (textOfAltKey_) {
    textOfAltKey_ = false;
    return;
  }
  for (const char key : keysFromSdlText(text)) keys_.push(std::string(1, key));
}

void WindowKeys::focusGained(SDL_Window* window) { heldFromBefore_ = x11KeyHeld(window); }

}  // namespace pelmorin
