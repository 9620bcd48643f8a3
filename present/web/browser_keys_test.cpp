/*
 * Checks the translation of browser key presses into key text, and the separate test for the
 * full-screen keys. The first is table-driven: small builders make a press from a key, a place and
 * modifiers, and one parameterized test compares keyFromBrowser's result with the expected text.
 * The second calls isFullScreenKey directly.
 */
#include "present/web/browser_keys.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pelmorin {
namespace {

// `text` is a std::string because extended keys start with '\0', which would end a C string at
// once. The views in `press` point at string literals, so copies of a case stay valid.
struct KeyCase {
  const char* name;
  BrowserKey press;
  std::string text;  // what the chart gets, as the terminal and the window give it
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in KeyCase's namespace.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

BrowserKey plain(std::string_view key, std::string_view code) { return {key, code}; }
// The flags are positional, in BrowserKey's order: shift, ctrl, alt, meta. Reordering those fields
// would change the meaning of these builders without a compile error.
BrowserKey withShift(std::string_view key, std::string_view code) {
  return {key, code, true, false, false, false};
}
BrowserKey withCtrl(std::string_view key, std::string_view code) {
  return {key, code, false, true, false, false};
}
BrowserKey withAlt(std::string_view key, std::string_view code, bool shift = false) {
  return {key, code, shift, false, true, false};
}
BrowserKey withMeta(std::string_view key, std::string_view code) {
  return {key, code, false, false, false, true};
}
// The braces build a string of exactly two characters, '\0' and the code. The cast is needed
// because narrowing an unsigned char variable to char inside braces does not compile where char is
// signed.
std::string extended(unsigned char code) { return std::string{'\0', static_cast<char>(code)}; }

class BrowserKeyText : public ::testing::TestWithParam<KeyCase> {};

TEST_P(BrowserKeyText, IsTheTextTheOtherPresentersGive) {
  EXPECT_EQ(keyFromBrowser(GetParam().press), GetParam().text);
}

// Ctrl with a letter gives its place in the alphabet: "c" is 3, and "Z" is lowered first and gives
// 26, 0x1a. Alt goes by `code`, so "a", "A" and the two-byte character typed with Option all give
// 30 through "KeyA". The keypad's 8 goes by `key`, so it is an arrow or a digit as the browser
// reports it. The names at the front become test names, so they must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Keys, BrowserKeyText,
    // clang-format off
    ::testing::Values(
        KeyCase{"F1", plain("F1", "F1"), extended(59)},
        KeyCase{"F2", plain("F2", "F2"), extended(60)},
        KeyCase{"F5", plain("F5", "F5"), extended(63)},
        KeyCase{"F10", plain("F10", "F10"), extended(68)},
        KeyCase{"F11", plain("F11", "F11"), extended(133)},
        KeyCase{"F12", plain("F12", "F12"), extended(134)},
        KeyCase{"Up", plain("ArrowUp", "ArrowUp"), extended(72)},
        KeyCase{"Down", plain("ArrowDown", "ArrowDown"), extended(80)},
        KeyCase{"Right", plain("ArrowRight", "ArrowRight"), extended(77)},
        KeyCase{"Left", plain("ArrowLeft", "ArrowLeft"), extended(75)},
        KeyCase{"Home", plain("Home", "Home"), extended(71)},
        KeyCase{"End", plain("End", "End"), extended(79)},
        KeyCase{"Insert", plain("Insert", "Insert"), extended(82)},
        KeyCase{"Delete", plain("Delete", "Delete"), extended(83)},
        KeyCase{"PageUp", plain("PageUp", "PageUp"), extended(73)},
        KeyCase{"PageDown", plain("PageDown", "PageDown"), extended(81)},
        KeyCase{"KeypadEightWithoutNumLock", plain("ArrowUp", "Numpad8"), extended(72)},
        KeyCase{"KeypadEightWithNumLock", plain("8", "Numpad8"), "8"},
        KeyCase{"ShiftTab", withShift("Tab", "Tab"), extended(15)},
        KeyCase{"AltA", withAlt("a", "KeyA"), extended(30)},
        KeyCase{"AltShiftA", withAlt("A", "KeyA", true), extended(30)},
        KeyCase{"OptionAOnAMac", withAlt("\xc3\xa5", "KeyA"), extended(30)},
        KeyCase{"AltQ", withAlt("q", "KeyQ"), extended(16)},
        KeyCase{"AltM", withAlt("m", "KeyM"), extended(50)},
        KeyCase{"AltX", withAlt("x", "KeyX"), extended(45)},
        KeyCase{"AltOne", withAlt("1", "Digit1"), extended(120)},
        KeyCase{"AltZero", withAlt("0", "Digit0"), extended(129)},
        KeyCase{"AltSlash", withAlt("/", "Slash"), extended(53)},
        KeyCase{"Escape", plain("Escape", "Escape"), "\x1b"},
        KeyCase{"Enter", plain("Enter", "Enter"), "\r"},
        KeyCase{"KeypadEnter", plain("Enter", "NumpadEnter"), "\r"},
        KeyCase{"Tab", plain("Tab", "Tab"), "\t"},
        KeyCase{"Backspace", plain("Backspace", "Backspace"), "\b"},
        KeyCase{"CtrlC", withCtrl("c", "KeyC"), "\x03"},
        KeyCase{"CtrlShiftZ", {"Z", "KeyZ", true, true, false, false}, "\x1a"},
        KeyCase{"LetterA", plain("a", "KeyA"), "a"},
        KeyCase{"CapitalA", withShift("A", "KeyA"), "A"},
        KeyCase{"Space", plain(" ", "Space"), " "},
        KeyCase{"Tilde", withShift("~", "Backquote"), "~"},
        // Keys the chart takes nothing from.
        KeyCase{"ShiftAlone", withShift("Shift", "ShiftLeft"), ""},
        KeyCase{"AltAlone", withAlt("Alt", "AltLeft"), ""},
        KeyCase{"CapsLock", plain("CapsLock", "CapsLock"), ""},
        KeyCase{"DeadKey", plain("Dead", "BracketLeft"), ""},
        KeyCase{"LetterBeyondAscii", plain("\xc3\xa9", "Digit2"), ""},
        KeyCase{"CtrlDigit", withCtrl("1", "Digit1"), ""},
        KeyCase{"AltKeyWithoutAScanCode", withAlt("Unidentified", "IntlBackslash"), ""},
        KeyCase{"SystemKeyShortcut", withMeta("r", "KeyR"), ""},
        KeyCase{"F13", plain("F13", "F13"), ""},
        KeyCase{"F0", plain("F0", "F0"), ""}),
    // clang-format on
    [](const auto& test) { return std::string(test.param.name); });

// keyFromBrowser still returns text for F11 (code 133 in the table above), so a caller has to ask
// isFullScreenKey first to keep that key from the chart.
TEST(BrowserFullScreenKey, IsF11OrAltEnterAsInTheWindow) {
  EXPECT_TRUE(isFullScreenKey(plain("F11", "F11")));
  EXPECT_TRUE(isFullScreenKey(withAlt("Enter", "Enter")));
  // The match is on `key` alone, so the keypad's Enter counts although its `code` differs.
  EXPECT_TRUE(isFullScreenKey(withAlt("Enter", "NumpadEnter")));
  EXPECT_FALSE(isFullScreenKey(plain("Enter", "Enter")));
  EXPECT_FALSE(isFullScreenKey(plain("F10", "F10")));
  // The system key rules out even F11, since `meta` is tested before either combination.
  EXPECT_FALSE(isFullScreenKey(withMeta("F11", "F11")));
}

}  // namespace
}  // namespace pelmorin
