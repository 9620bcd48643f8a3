// The texts the keyboard service hands back, the same from every presenter.
// A key with a character code is that one character (Escape is "\x1b"); a
// key without one is "\0" followed by the code a PC keyboard's BIOS gives
// it, so a program reading keys sees the same two bytes it always did.
#pragma once

#include <string>

namespace pelmorin {

namespace keyCode {
inline constexpr unsigned char unknown = 0;  // a key we have no name for
inline constexpr unsigned char backTab = 15;
inline constexpr unsigned char f1 = 59;  // F1-F10 are 59-68
inline constexpr unsigned char home = 71;
inline constexpr unsigned char up = 72;
inline constexpr unsigned char pageUp = 73;
inline constexpr unsigned char left = 75;
inline constexpr unsigned char right = 77;
inline constexpr unsigned char end = 79;
inline constexpr unsigned char down = 80;
inline constexpr unsigned char pageDown = 81;
inline constexpr unsigned char insert = 82;
inline constexpr unsigned char del = 83;
inline constexpr unsigned char f11 = 133;
inline constexpr unsigned char f12 = 134;
}  // namespace keyCode

inline const std::string escapeKeyText(1, '\x1b');

// "\0" and the code.
inline std::string extendedKeyText(unsigned char code) {
  return std::string{'\0', static_cast<char>(code)};
}

// F1 to F12; unknown for any other number.
unsigned char functionKeyCode(int number);

// Alt held with a letter (either case), a digit or one of - = [ ] ; ' ` \ , . /
// gives the scan code of that key; unknown for any other character.
unsigned char altKeyCode(char key);

}  // namespace pelmorin
