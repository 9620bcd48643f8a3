#include "platform/key_codes.h"

#include <string_view>

namespace pelmorin {
namespace {

// The keyboard's rows as its scan codes run, from the code of each row's
// first key; Alt with a digit has codes of its own above 119.
struct KeyRow {
  std::string_view keys;
  unsigned char firstCode;
};
constexpr KeyRow altRows[] = {
    {"qwertyuiop[]", 16},
    {"asdfghjkl;'`", 30},
    {"\\zxcvbnm,./", 43},
    {"1234567890-=", 120},
};

}  // namespace

unsigned char functionKeyCode(int number) {
  if (number >= 1 && number <= 10) return static_cast<unsigned char>(keyCode::f1 + number - 1);
  if (number == 11) return keyCode::f11;
  if (number == 12) return keyCode::f12;
  return keyCode::unknown;
}

unsigned char altKeyCode(char key) {
  if (key >= 'A' && key <= 'Z') key = static_cast<char>(key - 'A' + 'a');
  for (const KeyRow& row : altRows) {
    const auto at = row.keys.find(key);
    if (key != '\0' && at != std::string_view::npos)
      return static_cast<unsigned char>(row.firstCode + at);
  }
  return keyCode::unknown;
}

}  // namespace pelmorin
