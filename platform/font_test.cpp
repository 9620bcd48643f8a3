/*
 * States what the glyph table must satisfy, going through the byte codes one by one: blank space
 * but visible ink elsewhere, no two printable glyphs alike, a free spacing column, and one shared
 * replacement for the remaining bytes.
 */
#include "platform/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace pelmorin {
namespace {

bool isEmpty(const Glyph& glyph) {
  return std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t row) { return row == 0; });
}

TEST(Font, SpaceIsEmptyAndEveryOtherPrintableHasInk) {
  EXPECT_TRUE(isEmpty(glyphFor(' ')));
  for (int code = firstPrintable + 1; code <= lastPrintable; ++code)
    EXPECT_FALSE(isEmpty(glyphFor(static_cast<unsigned char>(code))))
        << "code " << code << " '" << static_cast<char>(code) << "'";
  EXPECT_FALSE(isEmpty(replacementGlyph()));
}

TEST(Font, PrintableGlyphsAndTheReplacementAreAllDistinct) {
  // Keyed by the glyph's eight bytes. When emplace meets a shape already stored, it leaves the map
  // unchanged and returns the earlier entry, so the message can name both codes.
  std::map<Glyph, int> firstCodeOf;
  for (int code = firstPrintable; code <= lastPrintable; ++code) {
    const auto [it, fresh] = firstCodeOf.emplace(glyphFor(static_cast<unsigned char>(code)), code);
    EXPECT_TRUE(fresh) << "code " << code << " '" << static_cast<char>(code) << "' looks like code "
                       << it->second;
  }
  EXPECT_EQ(firstCodeOf.count(replacementGlyph()), 0u);
}

// The cell's rightmost column is the gap between neighbours; only the
// underscore runs through it, so that a row of them joins up.
TEST(Font, OnlyTheUnderscoreInksTheSpacingColumn) {
  for (int code = firstPrintable; code <= lastPrintable; ++code) {
    if (code == '_') continue;
    const Glyph& glyph = glyphFor(static_cast<unsigned char>(code));
    // Bit 7 is the leftmost pixel, which makes bit 0 the spacing column.
    for (int row = 0; row < 8; ++row)
      EXPECT_EQ(glyph[row] & 0x01, 0)
          << "code " << code << " '" << static_cast<char>(code) << "' row " << row;
  }
}

TEST(Font, BytesOutsideThePrintableRangeShowTheReplacement) {
  // These are 0-31 and 127-255. The loop counts in int because an unsigned char would wrap from
  // 255 to 0 and never pass the upper bound.
  const struct { int from, to; } ranges[] = {{0, firstPrintable - 1}, {lastPrintable + 1, 255}};
  for (const auto& range : ranges)
    for (int code = range.from; code <= range.to; ++code)
      EXPECT_EQ(glyphFor(static_cast<unsigned char>(code)), replacementGlyph()) << "code " << code;
}

}  // namespace
}  // namespace pelmorin
