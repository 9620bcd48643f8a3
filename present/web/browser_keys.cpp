#include "present/web/browser_keys.h"

#include "platform/key_codes.h"

namespace pelmorin {
namespace {

struct NamedKey {
  std::string_view name;
  unsigned char code;
};

// clang-format off
constexpr NamedKey navigationKeys[] = {
    {"ArrowUp", keyCode::up},     {"ArrowDown", keyCode::down}, {"ArrowLeft", keyCode::left},
    {"ArrowRight", keyCode::right}, {"Home", keyCode::home},    {"End", keyCode::end},
    {"PageUp", keyCode::pageUp},  {"PageDown", keyCode::pageDown},
    {"Insert", keyCode::insert},  {"Delete", keyCode::del},
};

// The character each key of a US keyboard types without Shift, by its place.
struct PlacedKey {
  std::string_view code;
  char character;
};
constexpr PlacedKey punctuationPlaces[] = {
    {"Minus", '-'},     {"Equal", '='},  {"BracketLeft", '['}, {"BracketRight", ']'},
    {"Semicolon", ';'}, {"Quote", '\''}, {"Backquote", '`'},   {"Backslash", '\\'},
    {"Comma", ','},     {"Period", '.'}, {"Slash", '/'},
};
// clang-format on

// F1 to F12 by name; 0 for anything else.
int functionKeyNumber(std::string_view key) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return 0;
  int number = 0;
  for (const char ch : key.substr(1)) {
    if (ch < '0' || ch > '9') return 0;
    number = number * 10 + (ch - '0');
  }
  return number >= 1 && number <= 12 && key[1] != '0' ? number : 0;
}

// The unshifted character of the key at `code`, or '\0'. With Alt the key's
// place counts, not what a layout or the Option key makes it type.
char placedCharacter(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return static_cast<char>(code[3] - 'A' + 'a');
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
    return code[5];
  for (const PlacedKey& place : punctuationPlaces)
    if (place.code == code) return place.character;
  return '\0';
}

bool isAsciiLetter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

}  // namespace

std::string keyFromBrowser(const BrowserKey& press) {
  const std::string_view key = press.key;
  if (press.meta) return {};
  if (key == "Escape") return escapeKeyText;
  if (key == "Enter") return "\r";
  if (key == "Backspace") return "\b";
  if (key == "Tab") return press.shift ? extendedKeyText(keyCode::backTab) : "\t";
  if (const int number = functionKeyNumber(key)) return extendedKeyText(functionKeyCode(number));
  for (const NamedKey& named : navigationKeys)
    if (named.name == key) return extendedKeyText(named.code);
  if (press.alt) {
    const unsigned char code = altKeyCode(placedCharacter(press.code));
    return code == keyCode::unknown ? std::string() : extendedKeyText(code);
  }
  // A single character: anything longer is the name of a key without one.
  if (key.size() != 1) return {};
  const char typed = key[0];
  if (press.ctrl) {
    if (!isAsciiLetter(typed)) return {};
    const char lower = typed >= 'a' ? typed : static_cast<char>(typed - 'A' + 'a');
    return std::string(1, static_cast<char>(lower - 'a' + 1));
  }
  if (typed < 0x20 || typed >= 0x7F) return {};
  return std::string(1, typed);
}

bool isFullScreenKey(const BrowserKey& press) {
  return !press.meta && (press.key == "F11" || (press.alt && press.key == "Enter"));
}

}  // namespace pelmorin
