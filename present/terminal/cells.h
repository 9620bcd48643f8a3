// Turns the picture into one terminal cell per 8 x 8 text cell: a character
// of our font where the cell shows one (even with a curve point or a tick
// across it), else the nearest picture the chosen characters can give.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/font.h"
#include "platform/picture.h"
#include "present/presenter.h"

namespace pelmorin {

struct TerminalCell {
  char32_t symbol = U' ';
  std::uint8_t foreground = 0;  // colour numbers 0-15
  std::uint8_t background = 0;
  bool text = true;  // a character of our font (or the blank), not a picture of one

  bool operator==(const TerminalCell&) const = default;
};

using CellGrid = std::array<TerminalCell, textColumns * textRows>;
// Rows of the text grid as bits, row 0 the lowest.
using TextRowSet = std::uint32_t;
inline constexpr TextRowSet everyTextRow = (TextRowSet{1} << textRows) - 1;

class CellMapper {
 public:
  // The characters a cell may become, beside our font's: ascii, only our
  // font's printable characters; blocks, the half and full blocks (U+2580,
  // U+2584, U+2588, U+258C, U+2590) that nearly every font has; quadrants,
  // the 2 x 2 block symbols (U+2596-259F and the halves); sextants, the 2 x 3
  // ones (U+1FB00-1FB3B). Automatic is taken as quadrants.
  explicit CellMapper(Charset charset);

  // The cell at a 0-based column and row of the text grid.
  TerminalCell mapCell(const Picture& picture, int column, int row) const;
  void map(const Picture& picture, CellGrid& cells) const;
  // Maps again only the cells whose pixels differ from `mapped`, the picture
  // that `cells` was mapped from, and brings `mapped` up to date: a frame of
  // the chart changes a few dozen of the 2,000 cells. Returns the rows in
  // which it mapped cells again.
  TextRowSet mapChanged(const Picture& picture, Picture& mapped, CellGrid& cells) const;

  Charset charset() const { return charset_; }

 private:
  struct Lit {
    std::uint64_t bits;  // lit pixels, bit 63 the top-left one
    unsigned colours;    // a bit for each colour present, black included
  };

  using CellLines = std::array<std::uint64_t, cellSize>;  // a line of 8 pixels in each
  static CellLines cellLines(const Picture& picture, int column, int row);
  static std::size_t setOf(const CellLines& lines);
  // The cell of these pixels, read again unless their set of slots holds it.
  TerminalCell mapInSet(const Picture& picture, int column, int row, const CellLines& lines,
                        std::size_t set) const;
  TerminalCell read(const std::uint8_t* topLeft) const;
  const std::pair<std::uint64_t, char>* exactGlyph(std::uint64_t bits) const;
  bool readAsText(const std::uint8_t* topLeft, const Lit& lit, TerminalCell& cell) const;
  TerminalCell mapBlocks(const std::uint8_t* topLeft, const Lit& lit) const;
  TerminalCell mapAscii(const std::uint8_t* topLeft, const Lit& lit) const;

  Charset charset_;
  // Glyph bitmask (row 0 in the top byte) to character, sorted by bitmask.
  std::vector<std::pair<std::uint64_t, char>> characters_;
  // Entries of characters_, a bit each, as many as the printable characters.
  using CharacterSet = std::array<std::uint64_t, 2>;
  static_assert(lastPrintable - firstPrintable <= 64 * std::tuple_size_v<CharacterSet>);
  // For each pixel (a bit of a lit mask), the characters whose glyph lights it.
  std::array<CharacterSet, 64> charactersLighting_{};
  // For the ascii picture: each glyph moved by up to a pixel each way, with
  // the number of pixels it was moved.
  struct ShiftedGlyph {
    std::uint64_t bits;
    int moved;
    char code;
  };
  std::vector<ShiftedGlyph> shiftedGlyphs_;
  // The nearest character of each shape met so far: the chart's cells repeat
  // a few hundred shapes, and the search is a thousand comparisons.
  mutable std::unordered_map<std::uint64_t, char> nearestOfShape_;
  // The cells read lately, by their pixels (each line of 8 in a word): as
  // the strip moves, its cells come round again, and reading one as text or
  // blocks takes a few thousand instructions. A turn of the chart shows some
  // 1,200 different cells; in sets of two slots, few of them push out one
  // that comes round again soon (a frame reads one cell anew, not four as
  // with one slot a set). A slot never read holds the black cell, which
  // reads as the blank. The pixels are kept apart from the cells, a slot's
  // in one cache line.
  static constexpr std::size_t readSlots = 2048;
  static constexpr std::size_t readWays = 2;
  static_assert(std::has_single_bit(readSlots / readWays));
  struct alignas(64) ReadLines {
    CellLines lines{};
  };
  mutable std::array<ReadLines, readSlots> readLines_{};
  mutable std::array<TerminalCell, readSlots> readCells_{};
};

}  // namespace pelmorin
