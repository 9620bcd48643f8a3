// SDL's key events as the chart's keys, in the texts of platform/key_codes.h:
// the same texts the terminal's decoder gives for the same keys.
#pragma once

#include <SDL.h>

#include <string>

namespace pelmorin {

// The key a press gives, or "" when it gives none here: a key that types a
// character sends it as text instead (see keysFromSdlText), and keys such as
// Shift alone are no key of the chart's.
std::string keyFromSdl(SDL_Keycode sym, Uint16 mod);

// Typed text (UTF-8) as keys: each plain ASCII character is one key; other
// characters have no one-byte code here and give none.
std::string keysFromSdlText(const char* text);

}  // namespace pelmorin
