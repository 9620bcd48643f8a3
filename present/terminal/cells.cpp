#include "present/terminal/cells.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/font.h"

namespace pelmorin {
namespace {

constexpr int maxBlocks = 6;
constexpr char32_t leftHalf = U'\u258C';
constexpr char32_t rightHalf = U'\u2590';
constexpr char32_t upperHalf = U'\u2580';
constexpr char32_t lowerHalf = U'\u2584';
constexpr char32_t fullBlock = U'\u2588';

// A glyph still reads as its character with this many of its cell's pixels
// otherwise: a curve point, a tick or the erase of one across a label.
constexpr int mostMarksOnText = 3;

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

struct BlockLayout {
  int blocks;
  std::array<std::uint8_t, 64> blockOfBit;
  std::array<std::uint64_t, maxBlocks> masks;
};

constexpr BlockLayout quadrants{4, blockOfBit(quadrantOf), blockMasks(quadrantOf)};
constexpr BlockLayout sextants{6, blockOfBit(sextantOf), blockMasks(sextantOf)};
constexpr auto offsetOfBit = pixelOffsets();

// Indexed by the mask of lit quadrants, bit 0 the top left.
constexpr std::array<char32_t, 16> quadrantSymbols = {
    U' ',      U'\u2598', U'\u259D', upperHalf, U'\u2596', leftHalf,  U'\u259E', U'\u259B',
    U'\u2597', U'\u259A', rightHalf, U'\u259C', lowerHalf, U'\u2599', U'\u259F', fullBlock};

// U+1FB00 on run through the 2 x 3 masks in order, leaving out the empty and
// full ones and the two halves, which are U+258C and U+2590.
char32_t sextantSymbol(unsigned mask) {
  if (mask == 0) return U' ';
  if (mask == 63) return fullBlock;
  if (mask == 21) return leftHalf;
  if (mask == 42) return rightHalf;
  return U'\U0001FB00' + (mask - 1) - (mask > 21 ? 1 : 0) - (mask > 42 ? 1 : 0);
}

// The quadrant masks the half and full blocks can show, the blank's and the
// full block's included.
constexpr std::array<unsigned, 6> halfBlockMasks = {0, 3, 12, 5, 10, 15};

bool widerThanTall(std::uint64_t bits) {
  std::uint8_t columns = 0;
  int rows = 0;
  for (int row = 0; row < cellSize; ++row) {
    const auto line = static_cast<std::uint8_t>(bits >> (8 * row));
    columns |= line;
    rows += line != 0;
  }
  return std::popcount(columns) > rows;
}

// The half blocks' nearest to a quadrant mask. On black, a lit quadrant stays
// lit: the smallest mask that holds them all, and for one quadrant alone the
// half along which its pixels run. Between two colours, the nearest mask.
unsigned fitHalfBlocks(unsigned mask, bool onBlack, std::uint64_t litBits) {
  if (onBlack) {
    if (std::popcount(mask) == 1) {
      const bool top = mask & 3;
      const bool left = mask & 5;
      if (widerThanTall(litBits)) return top ? 3 : 12;
      return left ? 5 : 10;
    }
    for (const unsigned candidate : {3u, 12u, 5u, 10u})
      if ((mask & ~candidate) == 0) return mask == 0 ? 0 : candidate;
    return mask == 0 ? 0 : 15;
  }
  unsigned best = 0;
  int bestDistance = 5;
  for (const unsigned candidate : halfBlockMasks) {
    const int distance = std::popcount(candidate ^ mask);
    if (distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

// A glyph's mask moved by whole pixels; what leaves the cell is dropped.
std::uint64_t shiftedGlyph(std::uint64_t bits, int dx, int dy) {
  if (dy > 0) bits >>= 8 * dy;
  if (dy < 0) bits <<= 8 * -dy;
  if (dx > 0) bits = (bits >> dx) & 0x7F7F7F7F7F7F7F7Full;
  if (dx < 0) bits = (bits << -dx) & 0xFEFEFEFEFEFEFEFEull;
  return bits;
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

// The pixels of each colour, visiting only the lit ones: the chart's cells
// hold few.
std::array<std::uint64_t, 16> colourMasks(const std::uint8_t* topLeft, std::uint64_t bits) {
  std::array<std::uint64_t, 16> masks{};
  for (std::uint64_t rest = bits; rest != 0; rest &= rest - 1) {
    const int bit = std::countr_zero(rest);
    masks[topLeft[offsetOfBit[bit]] & 15] |= 1ull << bit;
  }
  return masks;
}

// The cell's colours by sub-block, and how many pixels each colour has.
struct SubBlocks {
  std::array<int, maxBlocks> colourOf{};
  std::array<int, 16> pixelsOf{};
};

// A lit pixel outweighs any number of black ones: a sub-block holding one
// shows lit, in its most frequent lit colour (ties to the higher number).
SubBlocks blockColours(const std::uint8_t* topLeft, std::uint64_t bits, unsigned litColours,
                       const BlockLayout& layout) {
  SubBlocks sub;
  if ((litColours & (litColours - 1)) == 0) {
    const int colour = std::countr_zero(litColours);
    for (int block = 0; block < layout.blocks; ++block)
      sub.colourOf[block] = bits & layout.masks[block] ? colour : 0;
    sub.pixelsOf[colour] = std::popcount(bits);
    return sub;
  }
  std::array<std::array<std::uint8_t, 16>, maxBlocks> counts{};
  for (std::uint64_t rest = bits; rest != 0; rest &= rest - 1) {
    const int bit = std::countr_zero(rest);
    const int colour = topLeft[offsetOfBit[bit]] & 15;
    ++counts[layout.blockOfBit[bit]][colour];
    ++sub.pixelsOf[colour];
  }
  // Count above colour number in one score, so the larger wins both ways;
  // a score below 16 means no lit pixel at all.
  for (int block = 0; block < layout.blocks; ++block) {
    int best = 0;
    for (int colour = 1; colour < 16; ++colour)
      best = std::max(best, counts[block][colour] << 4 | colour);
    sub.colourOf[block] = best >= 16 ? best & 15 : 0;
  }
  return sub;
}

struct Pen {
  int foreground = 0;
  int background = 0;
};

// With black among the sub-blocks, black is the background and the cell's
// most frequent lit colour the foreground, so every lit sub-block stays lit,
// some perhaps in the other colour. Without black, the two colours covering
// most sub-blocks (ties by pixel count) stay, and a sub-block of any other
// colour takes the nearer of the two; one colour alone is a coloured blank.
Pen choosePen(SubBlocks& sub, int blocks) {
  std::array<int, 16> blocksOf{};
  for (int block = 0; block < blocks; ++block) ++blocksOf[sub.colourOf[block]];
  Pen pen;
  if (blocksOf[0] > 0) {
    for (int colour = 1; colour < 16; ++colour)
      if (sub.pixelsOf[colour] > 0 && sub.pixelsOf[colour] >= sub.pixelsOf[pen.foreground])
        pen.foreground = colour;
    for (int block = 0; block < blocks; ++block)
      if (sub.colourOf[block] != 0) sub.colourOf[block] = pen.foreground;
    return pen;
  }
  const auto ahead = [&](int a, int b) {
    if (blocksOf[a] != blocksOf[b]) return blocksOf[a] > blocksOf[b];
    if (sub.pixelsOf[a] != sub.pixelsOf[b]) return sub.pixelsOf[a] > sub.pixelsOf[b];
    return a > b;
  };
  pen.background = -1;
  pen.foreground = -1;
  for (int colour = 1; colour < 16; ++colour) {
    if (blocksOf[colour] == 0) continue;
    if (pen.background < 0 || ahead(colour, pen.background)) {
      pen.foreground = pen.background;
      pen.background = colour;
    } else if (pen.foreground < 0 || ahead(colour, pen.foreground)) {
      pen.foreground = colour;
    }
  }
  if (pen.foreground < 0) {
    pen.foreground = pen.background;
    return pen;
  }
  for (int block = 0; block < blocks; ++block) {
    const int colour = sub.colourOf[block];
    if (colour != pen.foreground && colour != pen.background)
      sub.colourOf[block] =
          distanceSquared(colour, pen.foreground) < distanceSquared(colour, pen.background)
              ? pen.foreground
              : pen.background;
  }
  return pen;
}

TerminalCell pictureCell(char32_t symbol, const Pen& pen) {
  return {symbol, static_cast<std::uint8_t>(pen.foreground),
          static_cast<std::uint8_t>(pen.background), false};
}

}  // namespace

CellMapper::CellMapper(Charset charset) : charset_(charset) {
  if (charset_ == Charset::automatic) charset_ = Charset::quadrants;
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
  for (std::size_t index = 0; index < characters_.size(); ++index)
    for (std::uint64_t rest = characters_[index].first; rest != 0; rest &= rest - 1)
      charactersLighting_[std::countr_zero(rest)][index / 64] |= 1ull << (index % 64);
  if (charset_ != Charset::ascii) return;
  // A glyph moved partly out of the cell would be some other shape.
  for (const auto& [bits, code] : characters_)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (const std::uint64_t moved = shiftedGlyph(bits, dx, dy);
            std::popcount(moved) == std::popcount(bits))
          shiftedGlyphs_.push_back({moved, std::abs(dx) + std::abs(dy), code});
}

void CellMapper::map(const Picture& picture, CellGrid& cells) const {
  for (int row = 0; row < textRows; ++row)
    for (int column = 0; column < textColumns; ++column)
      cells[row * textColumns + column] = mapCell(picture, column, row);
}

TextRowSet CellMapper::mapChanged(const Picture& picture, Picture& mapped, CellGrid& cells) const {
  constexpr std::size_t bandBytes = std::size_t(cellSize) * screenWidth;
  TextRowSet mappedRows = 0;
  for (int row = 0; row < textRows; ++row) {
    const std::size_t band = std::size_t(row) * bandBytes;
    if (std::memcmp(&picture.pixels[band], &mapped.pixels[band], bandBytes) == 0) continue;
    mappedRows |= TextRowSet{1} << row;
    // A word is a line of a cell: a cell changed where any of its differ.
    std::array<std::uint64_t, textColumns> changed{};
    for (std::size_t y = 0; y < std::size_t(cellSize); ++y) {
      const std::size_t line = band + y * screenWidth;
      for (std::size_t column = 0; column < std::size_t(textColumns); ++column) {
        std::uint64_t now;
        std::uint64_t before;
        std::memcpy(&now, &picture.pixels[line + column * cellSize], sizeof now);
        std::memcpy(&before, &mapped.pixels[line + column * cellSize], sizeof before);
        changed[column] |= now ^ before;
      }
    }
    // The slots of the band's changed cells are asked for all at once, so
    // that the waits for them overlap: the sleep between frames lets them
    // go cold.
    std::array<int, textColumns> columns;
    std::array<std::size_t, textColumns> sets;
    int changes = 0;
    for (int column = 0; column < textColumns; ++column) {
      if (changed[column] == 0) continue;
      const std::size_t set = setOf(cellLines(picture, column, row));
      __builtin_prefetch(&readLines_[set * readWays]);
      __builtin_prefetch(&readLines_[set * readWays + 1]);
      __builtin_prefetch(&readCells_[set * readWays]);
      columns[changes] = column;
      sets[changes++] = set;
    }
    for (int change = 0; change < changes; ++change) {
      const int column = columns[change];
      cells[row * textColumns + column] =
          mapInSet(picture, column, row, cellLines(picture, column, row), sets[change]);
      for (int y = 0; y < cellSize; ++y) {
        const std::size_t at = band + std::size_t(y) * screenWidth + std::size_t(column) * cellSize;
        std::memcpy(&mapped.pixels[at], &picture.pixels[at], cellSize);
      }
    }
  }
  return mappedRows;
}

CellMapper::CellLines CellMapper::cellLines(const Picture& picture, int column, int row) {
  static_assert(cellSize == sizeof(std::uint64_t));
  const std::uint8_t* topLeft = &picture.pixels[row * cellSize * screenWidth + column * cellSize];
  CellLines lines;
  for (int y = 0; y < cellSize; ++y)
    std::memcpy(&lines[y], topLeft + y * screenWidth, sizeof lines[y]);
  return lines;
}

std::size_t CellMapper::setOf(const CellLines& lines) {
  std::uint64_t hash = 0;
  for (const std::uint64_t line : lines) hash = (hash ^ line) * 0x9e3779b97f4a7c15u;
  // The top bits: only they depend on every pixel of the cell.
  return hash >> (64 - std::countr_zero(readSlots / readWays));
}

TerminalCell CellMapper::mapCell(const Picture& picture, int column, int row) const {
  const CellLines lines = cellLines(picture, column, row);
  return mapInSet(picture, column, row, lines, setOf(lines));
}

// The newest cell of a set is kept first; a cell read anew pushes the older
// one out.
TerminalCell CellMapper::mapInSet(const Picture& picture, int column, int row,
                                  const CellLines& lines, std::size_t set) const {
  const std::size_t first = set * readWays;
  for (std::size_t slot = first; slot < first + readWays; ++slot)
    if (readLines_[slot].lines == lines) return readCells_[slot];
  for (std::size_t slot = first + readWays - 1; slot > first; --slot) {
    readLines_[slot] = readLines_[slot - 1];
    readCells_[slot] = readCells_[slot - 1];
  }
  const std::uint8_t* topLeft = &picture.pixels[row * cellSize * screenWidth + column * cellSize];
  readLines_[first].lines = lines;
  readCells_[first] = read(topLeft);
  return readCells_[first];
}

TerminalCell CellMapper::read(const std::uint8_t* topLeft) const {
  // Branch-free over the pixels: noisy cells would mispredict every test.
  Lit lit{0, 0};
  for (int y = 0; y < cellSize; ++y) {
    const std::uint8_t* line = topLeft + y * screenWidth;
    std::uint64_t word;
    std::memcpy(&word, line, sizeof word);
    unsigned lineBits = 0;
    if (word != 0) {
      for (int x = 0; x < cellSize; ++x) {
        lineBits |= static_cast<unsigned>(line[x] != 0) << (7 - x);
        lit.colours |= 1u << (line[x] & 15);
      }
    }
    lit.bits = lit.bits << 8 | lineBits;
  }
  if (lit.bits == 0) return {};
  const unsigned litColours = lit.colours & ~1u;
  if ((litColours & (litColours - 1)) == 0) {  // one lit colour
    if (const auto* found = exactGlyph(lit.bits))
      return {static_cast<char32_t>(found->second),
              static_cast<std::uint8_t>(std::countr_zero(litColours)), 0, true};
  }
  TerminalCell cell;
  if (readAsText(topLeft, lit, cell)) return cell;
  if (charset_ == Charset::ascii) return mapAscii(topLeft, lit);
  return mapBlocks(topLeft, lit);
}

const std::pair<std::uint64_t, char>* CellMapper::exactGlyph(std::uint64_t bits) const {
  const auto found =
      std::lower_bound(characters_.begin(), characters_.end(), bits,
                       [](const auto& entry, std::uint64_t key) { return entry.first < key; });
  return found != characters_.end() && found->first == bits ? &*found : nullptr;
}

// A glyph in one colour with a few pixels otherwise still prints as its
// character: every pixel of that colour belongs to the glyph, at most one of
// the glyph's pixels was erased to black, and the marks are few beside the
// glyph's size. Of several readings the one with the fewest marks wins.
bool CellMapper::readAsText(const std::uint8_t* topLeft, const Lit& lit, TerminalCell& cell) const {
  const std::array<std::uint64_t, 16> masks = colourMasks(topLeft, lit.bits);
  int fewest = mostMarksOnText + 1;
  for (int colour = 1; colour < 16; ++colour) {
    const std::uint64_t inColour = masks[colour];
    const std::uint64_t others = lit.bits & ~inColour;
    if (inColour == 0 || std::popcount(others) >= fewest) continue;
    // The glyphs that light every pixel of the colour, in the table's order.
    CharacterSet candidates{~0ull, ~0ull};
    for (std::uint64_t rest = inColour; rest != 0 && (candidates[0] | candidates[1]) != 0;
         rest &= rest - 1) {
      const CharacterSet& lighting = charactersLighting_[std::countr_zero(rest)];
      candidates[0] &= lighting[0];
      candidates[1] &= lighting[1];
    }
    for (std::size_t word = 0; word < candidates.size(); ++word)
      for (std::uint64_t rest = candidates[word]; rest != 0; rest &= rest - 1) {
        const auto& [glyph, code] = characters_[word * 64 + std::countr_zero(rest)];
        const std::uint64_t missing = glyph & ~inColour;
        if (std::popcount(missing & ~lit.bits) > 1) continue;
        const int marks = std::popcount(missing) + std::popcount(others & ~glyph);
        if (marks >= fewest || std::popcount(glyph) < 4 * marks) continue;
        fewest = marks;
        cell = {static_cast<char32_t>(code), static_cast<std::uint8_t>(colour), 0, true};
      }
  }
  return fewest <= mostMarksOnText;
}

TerminalCell CellMapper::mapBlocks(const std::uint8_t* topLeft, const Lit& lit) const {
  const BlockLayout& layout = charset_ == Charset::sextants ? sextants : quadrants;
  SubBlocks sub = blockColours(topLeft, lit.bits, lit.colours & ~1u, layout);
  const Pen pen = choosePen(sub, layout.blocks);
  if (pen.foreground == pen.background) return pictureCell(U' ', pen);
  unsigned mask = 0;
  for (int block = 0; block < layout.blocks; ++block)
    if (sub.colourOf[block] == pen.foreground) mask |= 1u << block;
  if (charset_ == Charset::sextants) return pictureCell(sextantSymbol(mask), pen);
  if (charset_ == Charset::blocks) mask = fitHalfBlocks(mask, pen.background == 0, lit.bits);
  return pictureCell(quadrantSymbols[mask], pen);
}

// The printable character nearest to the cell's shape, a lit pixel missed
// counting twice a black one covered so that thin lines stay; a glyph may be
// moved a pixel each way at the cost of a pixel, so that a line between two
// glyph strokes finds its nearest. A cell with anything lit never becomes
// the blank, and a point or two keeps to the small glyphs. The pen is chosen
// as for blocks.
TerminalCell CellMapper::mapAscii(const std::uint8_t* topLeft, const Lit& lit) const {
  SubBlocks sub = blockColours(topLeft, lit.bits, lit.colours & ~1u, quadrants);
  const Pen pen = choosePen(sub, quadrants.blocks);
  if (pen.foreground == pen.background) return pictureCell(U' ', pen);
  std::uint64_t shape = lit.bits;
  if (pen.background != 0) shape = colourMasks(topLeft, lit.bits)[pen.foreground];
  if (const auto known = nearestOfShape_.find(shape); known != nearestOfShape_.end())
    return pictureCell(static_cast<char32_t>(known->second), pen);
  char best = ' ';
  int bestCost = 1 << 30;
  // A point or two stays small: a dot, not a line through the cell.
  const bool tiny = std::popcount(shape) <= 2;
  for (const auto& [glyph, moved, code] : shiftedGlyphs_) {
    if (tiny && std::popcount(glyph) > 6) continue;
    const int cost = 2 * std::popcount(shape & ~glyph) + std::popcount(glyph & ~shape) + moved;
    if (cost < bestCost || (cost == bestCost && code < best)) {
      best = code;
      bestCost = cost;
    }
  }
  if (nearestOfShape_.size() >= 1 << 14) nearestOfShape_.clear();  // a bound for noise
  nearestOfShape_.emplace(shape, best);
  return pictureCell(static_cast<char32_t>(best), pen);
}

}  // namespace pelmorin
