// Our own 8 x 8 character glyphs for the printable ASCII range (32-126).
// Row 0 is the top row; bit 7 of a row byte is the leftmost pixel.
#pragma once

#include <array>
#include <cstdint>

namespace pelmorin {

using Glyph = std::array<std::uint8_t, 8>;

inline constexpr unsigned char firstPrintable = 32;
inline constexpr unsigned char lastPrintable = 126;

// The glyph printed for a byte; bytes outside the printable range share one
// replacement glyph so that printing them still paints the whole cell.
const Glyph& glyphFor(unsigned char code);

// The replacement glyph itself (distinct from every printable glyph).
const Glyph& replacementGlyph();

}  // namespace pelmorin
