#include "present/window/sdl_keys.h"

#include "platform/key_codes.h"

namespace pelmorin {
namespace {

unsigned char navigationCode(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_UP: return keyCode::up;
    case SDLK_DOWN: return keyCode::down;
    case SDLK_LEFT: return keyCode::left;
    case SDLK_RIGHT: return keyCode::right;
    case SDLK_HOME: return keyCode::home;
    case SDLK_END: return keyCode::end;
    case SDLK_PAGEUP: return keyCode::pageUp;
    case SDLK_PAGEDOWN: return keyCode::pageDown;
    case SDLK_INSERT: return keyCode::insert;
    case SDLK_DELETE: return keyCode::del;
    default: return keyCode::unknown;
  }
}

// Without num lock the keypad is a second set of navigation keys; with it,
// its digits arrive as text.
unsigned char keypadCode(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_KP_8: return keyCode::up;
    case SDLK_KP_2: return keyCode::down;
    case SDLK_KP_4: return keyCode::left;
    case SDLK_KP_6: return keyCode::right;
    case SDLK_KP_7: return keyCode::home;
    case SDLK_KP_1: return keyCode::end;
    case SDLK_KP_9: return keyCode::pageUp;
    case SDLK_KP_3: return keyCode::pageDown;
    case SDLK_KP_0: return keyCode::insert;
    case SDLK_KP_PERIOD: return keyCode::del;
    default: return keyCode::unknown;
  }
}

}  // namespace

std::string keyFromSdl(SDL_Keycode sym, Uint16 mod) {
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  if (sym == SDLK_ESCAPE) return escapeKeyText;
  if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) return "\r";
  if (sym == SDLK_BACKSPACE) return "\b";
  if (sym == SDLK_TAB) return (mod & KMOD_SHIFT) ? extendedKeyText(keyCode::backTab) : "\t";
  // Keys that type a character: with Alt the key's own code, as a PC
  // keyboard gives it; with Ctrl a letter's control code, which SDL sends as
  // no text.
  if (sym > 0 && sym < 0x7F) {
    const char key = static_cast<char>(sym);
    if (alt) {
      const unsigned char code = altKeyCode(key);
      return code == keyCode::unknown ? std::string() : extendedKeyText(code);
    }
    if (ctrl && key >= 'a' && key <= 'z') return std::string(1, static_cast<char>(key - 'a' + 1));
    return {};
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F12)
    return extendedKeyText(functionKeyCode(static_cast<int>(sym - SDLK_F1) + 1));
  unsigned char code = navigationCode(sym);
  if (code == keyCode::unknown && !(mod & KMOD_NUM)) code = keypadCode(sym);
  return code == keyCode::unknown ? std::string() : extendedKeyText(code);
}

std::string keysFromSdlText(const char* text) {
  std::string keys;
  for (const char* c = text; *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (byte >= 0x20 && byte < 0x7F) keys.push_back(*c);
  }
  return keys;
}

}  // namespace pelmorin
