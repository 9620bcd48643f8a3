// Helpers that read a picture back the way a test wants to see it.
#pragma once

#include <set>
#include <string>
#include <utility>

#include "platform/font.h"
#include "platform/picture.h"

namespace pelmorin::testing {

// The lit pixels (colour != 0) of a picture, as (x, y) pairs.
inline std::set<std::pair<int, int>> litPixels(const Picture& picture) {
  std::set<std::pair<int, int>> lit;
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x)
      if (picture.at(x, y) != 0) lit.insert({x, y});
  return lit;
}

// The character whose glyph a cell shows in `colour` on black, '?' when the
// cell shows anything else. Row and column count from 1.
inline char cellCharacter(const Picture& picture, int row, int column, int colour) {
  for (int code = firstPrintable; code <= lastPrintable; ++code) {
    const Glyph& glyph = glyphFor(static_cast<unsigned char>(code));
    bool same = true;
    for (int y = 0; y < cellSize && same; ++y)
      for (int x = 0; x < cellSize && same; ++x) {
        const int expected = (glyph[y] & (0x80 >> x)) ? colour : 0;
        same = picture.at((column - 1) * cellSize + x, (row - 1) * cellSize + y) == expected;
      }
    if (same) return static_cast<char>(code);
  }
  return '?';
}

// The characters of `count` cells of a row, from a column on.
inline std::string rowText(const Picture& picture, int row, int column, int count, int colour) {
  std::string text;
  for (int c = column; c < column + count; ++c) text += cellCharacter(picture, row, c, colour);
  return text;
}

}  // namespace pelmorin::testing
