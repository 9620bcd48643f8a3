// Turns the picture into one terminal cell per 8 x 8 text cell: a character
// of our font where the cell holds exactly one, else a block symbol.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/picture.h"

namespace pelmorin {

struct TerminalCell {
  char32_t symbol = U' ';
  std::uint8_t foreground = 0;  // colour numbers 0-15
  std::uint8_t background = 0;
  bool text = true;  // a character of our font (or the blank), not a block

  bool operator==(const TerminalCell&) const = default;
};

using CellGrid = std::array<TerminalCell, textColumns * textRows>;

class CellMapper {
 public:
  // sextants: 2 x 3 block symbols (U+1FB00-1FB3B) instead of 2 x 2.
  explicit CellMapper(bool sextants);

  // The cell at a 0-based column and row of the text grid.
  TerminalCell mapCell(const Picture& picture, int column, int row) const;
  void map(const Picture& picture, CellGrid& cells) const;

 private:
  TerminalCell mapBlocks(const std::uint8_t* topLeft, std::uint64_t bits,
                         unsigned litColours) const;

  bool sextants_;
  // Glyph bitmask (row 0 in the top byte) to character, sorted by bitmask.
  std::vector<std::pair<std::uint64_t, char>> characters_;
};

}  // namespace pelmorin
