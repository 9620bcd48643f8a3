#include "present/terminal/cells.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/font.h"

namespace pelmorin {
namespace {

constexpr int maxBlocks = 6;
constexpr char32_t leftHalf = U'\u258C';
constexpr char32_t rightHalf = U'\u2590';

std::uint64_t glyphBits(const Glyph& glyph) {
  std::uint64_t bits = 0;
  for (const std::uint8_t line : glyph) bits = bits << 8 | line;
  return bits;
}

// Sub-blocks are numbered left to right, top to bottom. Sextant bands split
// the 8 rows 3 / 2 / 3, by where each row's centre falls in the cell.
constexpr int quadrantOf(int x, int y) { return (y >= 4 ? 2 : 0) + (x >= 4 ? 1 : 0); }
constexpr int sextantOf(int x, int y) { return (y < 3 ? 0 : y < 5 ? 2 : 4) + (x >= 4 ? 1 : 0); }

// Pixel tables by bit of a cell's lit mask: bit 63 is the top-left pixel,
// as glyphBits lays a glyph out.
constexpr int xOfBit(int bit) { return 7 - bit % 8; }
constexpr int yOfBit(int bit) { return 7 - bit / 8; }

constexpr std::array<std::uint8_t, 64> blockOfBit(int (*blockOf)(int, int)) {
  std::array<std::uint8_t, 64> table{};
  for (int bit = 0; bit < 64; ++bit)
    table[bit] = static_cast<std::uint8_t>(blockOf(xOfBit(bit), yOfBit(bit)));
  return table;
}

constexpr std::array<std::uint64_t, maxBlocks> blockMasks(int (*blockOf)(int, int)) {
  std::array<std::uint64_t, maxBlocks> masks{};
  for (int bit = 0; bit < 64; ++bit) masks[blockOf(xOfBit(bit), yOfBit(bit))] |= 1ull << bit;
  return masks;
}

constexpr std::array<std::uint16_t, 64> pixelOffsets() {
  std::array<std::uint16_t, 64> table{};
  for (int bit = 0; bit < 64; ++bit)
    table[bit] = static_cast<std::uint16_t>(yOfBit(bit) * screenWidth + xOfBit(bit));
  return table;
}

constexpr auto quadrantOfBit = blockOfBit(quadrantOf);
constexpr auto sextantOfBit = blockOfBit(sextantOf);
constexpr auto quadrantMasks = blockMasks(quadrantOf);
constexpr auto sextantMasks = blockMasks(sextantOf);
constexpr auto offsetOfBit = pixelOffsets();

// Indexed by the mask of lit quadrants, bit 0 the top left.
constexpr std::array<char32_t, 16> quadrantSymbols = {
    U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
    U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588'};

// U+1FB00 on run through the 2 x 3 masks in order, leaving out the empty and
// full ones and the two halves, which are U+258C and U+2590.
char32_t sextantSymbol(unsigned mask) {
  if (mask == 0) return U' ';
  if (mask == 63) return U'\u2588';
  if (mask == 21) return leftHalf;
  if (mask == 42) return rightHalf;
  return U'\U0001FB00' + (mask - 1) - (mask > 21 ? 1 : 0) - (mask > 42 ? 1 : 0);
}

int distanceSquared(int a, int b) {
  int sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((paletteRgb[a] >> shift) & 0xff) -
                  static_cast<int>((paletteRgb[b] >> shift) & 0xff);
    sum += d * d;
  }
  return sum;
}

}  // namespace

CellMapper::CellMapper(bool sextants) : sextants_(sextants) {
  // The blank is found by its own test; a printable glyph that happens to be
  // blank or a copy of an earlier one adds nothing.
  for (int code = firstPrintable + 1; code <= lastPrintable; ++code) {
    const std::uint64_t bits = glyphBits(glyphFor(static_cast<unsigned char>(code)));
    if (bits != 0) characters_.emplace_back(bits, static_cast<char>(code));
  }
  std::stable_sort(characters_.begin(), characters_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  characters_.erase(std::unique(characters_.begin(), characters_.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }),
                    characters_.end());
}

void CellMapper::map(const Picture& picture, CellGrid& cells) const {
  for (int row = 0; row < textRows; ++row)
    for (int column = 0; column < textColumns; ++column)
      cells[row * textColumns + column] = mapCell(picture, column, row);
}

TerminalCell CellMapper::mapCell(const Picture& picture, int column, int row) const {
  const std::uint8_t* topLeft = &picture.pixels[row * cellSize * screenWidth + column * cellSize];
  // Branch-free over the pixels: noisy cells would mispredict every test.
  std::uint64_t bits = 0;
  unsigned coloursPresent = 0;
  for (int y = 0; y < cellSize; ++y) {
    const std::uint8_t* line = topLeft + y * screenWidth;
    std::uint64_t word;
    std::memcpy(&word, line, sizeof word);
    unsigned lineBits = 0;
    if (word != 0) {
      for (int x = 0; x < cellSize; ++x) {
        lineBits |= static_cast<unsigned>(line[x] != 0) << (7 - x);
        coloursPresent |= 1u << (line[x] & 15);
      }
    }
    bits = bits << 8 | lineBits;
  }
  if (bits == 0) return {};
  const unsigned litColours = coloursPresent & ~1u;
  if ((litColours & (litColours - 1)) == 0) {  // one lit colour
    const auto colour = static_cast<std::uint8_t>(std::countr_zero(litColours));
    const auto found =
        std::lower_bound(characters_.begin(), characters_.end(), bits,
                         [](const auto& entry, std::uint64_t key) { return entry.first < key; });
    if (found != characters_.end() && found->first == bits)
      return {static_cast<char32_t>(found->second), colour, 0, true};
  }
  return mapBlocks(topLeft, bits, litColours);
}

// The chart is black with lines one pixel wide, so a plain nearest-colour
// choice per sub-block would let most of its lines vanish. Instead a lit
// pixel outweighs any number of black ones: a sub-block holding one shows
// lit, in its most frequent lit colour (ties to the higher colour number).
// With black among the sub-blocks, black is the background and the cell's
// most frequent lit colour the foreground, so every lit sub-block stays lit,
// some perhaps in the other colour. Without black, the two colours covering
// most sub-blocks (ties by pixel count) stay, and a sub-block of any other
// colour takes the nearer of the two.
TerminalCell CellMapper::mapBlocks(const std::uint8_t* topLeft, std::uint64_t bits,
                                   unsigned litColours) const {
  const int blocks = sextants_ ? 6 : 4;
  const auto& masks = sextants_ ? sextantMasks : quadrantMasks;
  std::array<int, maxBlocks> colourOf{};
  std::array<int, 16> pixelsOf{};
  if ((litColours & (litColours - 1)) == 0) {
    const int colour = std::countr_zero(litColours);
    for (int block = 0; block < blocks; ++block) colourOf[block] = bits & masks[block] ? colour : 0;
    pixelsOf[colour] = std::popcount(bits);
  } else {
    // Only the lit pixels are visited: the chart's cells hold few.
    const auto& blockOf = sextants_ ? sextantOfBit : quadrantOfBit;
    std::array<std::array<std::uint8_t, 16>, maxBlocks> counts{};
    for (std::uint64_t rest = bits; rest != 0; rest &= rest - 1) {
      const int bit = std::countr_zero(rest);
      const int colour = topLeft[offsetOfBit[bit]] & 15;
      ++counts[blockOf[bit]][colour];
      ++pixelsOf[colour];
    }
    // Count above colour number in one score, so the larger wins both ways;
    // a score below 16 means no lit pixel at all.
    for (int block = 0; block < blocks; ++block) {
      int best = 0;
      for (int colour = 1; colour < 16; ++colour)
        best = std::max(best, counts[block][colour] << 4 | colour);
      colourOf[block] = best >= 16 ? best & 15 : 0;
    }
  }
  std::array<int, 16> blocksOf{};
  for (int block = 0; block < blocks; ++block) ++blocksOf[colourOf[block]];

  int foreground = 0;
  int background = 0;
  if (blocksOf[0] > 0) {
    for (int colour = 1; colour < 16; ++colour)
      if (pixelsOf[colour] > 0 && pixelsOf[colour] >= pixelsOf[foreground]) foreground = colour;
    for (int block = 0; block < blocks; ++block)
      if (colourOf[block] != 0) colourOf[block] = foreground;
  } else {
    const auto ahead = [&](int a, int b) {
      if (blocksOf[a] != blocksOf[b]) return blocksOf[a] > blocksOf[b];
      if (pixelsOf[a] != pixelsOf[b]) return pixelsOf[a] > pixelsOf[b];
      return a > b;
    };
    background = -1;
    foreground = -1;
    for (int colour = 1; colour < 16; ++colour) {
      if (blocksOf[colour] == 0) continue;
      if (background < 0 || ahead(colour, background)) {
        foreground = background;
        background = colour;
      } else if (foreground < 0 || ahead(colour, foreground)) {
        foreground = colour;
      }
    }
    if (foreground < 0)
      return {U' ', static_cast<std::uint8_t>(background), static_cast<std::uint8_t>(background),
              false};
    for (int block = 0; block < blocks; ++block) {
      const int colour = colourOf[block];
      if (colour != foreground && colour != background)
        colourOf[block] = distanceSquared(colour, foreground) < distanceSquared(colour, background)
                              ? foreground
                              : background;
    }
  }

  unsigned mask = 0;
  for (int block = 0; block < blocks; ++block)
    if (colourOf[block] == foreground) mask |= 1u << block;
  const char32_t symbol = sextants_ ? sextantSymbol(mask) : quadrantSymbols[mask];
  return {symbol, static_cast<std::uint8_t>(foreground), static_cast<std::uint8_t>(background),
          false};
}

}  // namespace pelmorin
