/*
 * Checks how CellMapper turns pixels into terminal cells for the ascii, blocks, quadrants and
 * sextants sets. The small tests paint one 8 x 8 cell, usually through paintCell, map it and judge
 * the symbol and both colours. Characters are compared through the font's glyphs where the shape
 * is what counts, and quadrant symbols through the quadrantsOf table. The longer tests run frames
 * of the chart through one mapper, so that its store of cells already read fills up and is used
 * again, and compare the outcome with labels printed alone, another character set, a whole mapping
 * or a newly made mapper.
 */
#include "present/terminal/cells.h"

#include <gtest/gtest.h>
#include <optional>

#include <algorithm>
#include <bit>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <vector>

#include "platform/font.h"
#include "platform/screen.h"
#include "sky/scale_ribbon.h"
#include "tests/support/chart_turn.h"
#include "tests/support/picture_text.h"
#include "tests/support/started_chart.h"

namespace pelmorin {
namespace {

// The test cell, 0-based as mapCell takes it. It covers pixels 56 to 63 across and 24 to 31 down,
// so a mapper that mixed up column and row, or took either as 1-based, would look at other pixels.
constexpr int column = 7;
constexpr int row = 3;

// Colours the pixels of the test cell by a rule on their place in it.
void paintCell(Picture& picture, const std::function<int(int x, int y)>& colourAt) {
  // The rule sees places within the cell, 0 to 7 each way; the cell's corner is added only when
  // the pixel is stored. The rest of the picture keeps what it had.
  for (int y = 0; y < cellSize; ++y)
    for (int x = 0; x < cellSize; ++x)
      picture.at(column * cellSize + x, row * cellSize + y) =
          static_cast<std::uint8_t>(colourAt(x, y));
}

// The top bit of a glyph's row is its leftmost pixel: x = 0 tests 0x80 and x = 7 tests 0x01.
bool glyphPixel(char code, int x, int y) {
  return (glyphFor(static_cast<unsigned char>(code))[y] & (0x80 >> x)) != 0;
}

// The lit quadrants of each quadrant symbol, bit 0 the top left, from the
// symbols' Unicode names.
const std::map<char32_t, unsigned> quadrantsOf = {
    {U' ', 0},       {U'\u2598', 1},  {U'\u259D', 2},  {U'\u2580', 3},
    {U'\u2596', 4},  {U'\u258C', 5},  {U'\u259E', 6},  {U'\u259B', 7},
    {U'\u2597', 8},  {U'\u259A', 9},  {U'\u2590', 10}, {U'\u259C', 11},
    {U'\u2584', 12}, {U'\u2599', 13}, {U'\u259F', 14}, {U'\u2588', 15}};

// Gives a mask in the bit order of quadrantsOf, so the two can be compared directly. One lit pixel
// is enough to set its quadrant: (6, 1) is right of the middle and above it, so it sets bit 1,
// value 2.
unsigned quadrantsHolding(const std::function<bool(int x, int y)>& lit) {
  unsigned mask = 0;
  for (int y = 0; y < cellSize; ++y)
    for (int x = 0; x < cellSize; ++x)
      if (lit(x, y)) mask |= 1u << ((y >= 4 ? 2 : 0) + (x >= 4 ? 1 : 0));
  return mask;
}

// Makes a new mapper for each call, so the cell is really read and not found among cells kept from
// an earlier call.
TerminalCell mapTestCell(const Picture& picture, bool sextants = false) {
  return CellMapper(sextants ? Charset::sextants : Charset::quadrants)
      .mapCell(picture, column, row);
}

TEST(CellMapper, BlackCellIsABlankOnBlack) {
  // The foreground is not checked, since a blank shows none of it; text must be true because the
  // blank counts as a character of the font.
  const TerminalCell cell = mapTestCell(Picture{});
  EXPECT_EQ(cell.symbol, U' ');
  EXPECT_EQ(cell.background, 0);
  EXPECT_TRUE(cell.text);
}

TEST(CellMapper, GlyphInOneColourIsItsCharacterInThatColour) {
  struct Case {
    char code;
    int colour;
  };
  // Dark and bright colours both appear, so a mapper that kept only part of the colour number
  // would fail: 15, 14 and 8 need the fourth bit.
  for (const Case c : {Case{'A', 15}, Case{'g', 14}, Case{'7', 4}, Case{'~', 1}, Case{'#', 8}}) {
    SCOPED_TRACE(c.code);
    Picture picture;
    paintCell(picture, [&](int x, int y) { return glyphPixel(c.code, x, y) ? c.colour : 0; });
    const TerminalCell cell = mapTestCell(picture);
    ASSERT_TRUE(cell.text);
    // The range is asserted before the casts below, which keep only the low byte: U+2588 would
    // become 0x88 and be looked up as some other glyph.
    ASSERT_GE(cell.symbol, static_cast<char32_t>(firstPrintable));
    ASSERT_LE(cell.symbol, static_cast<char32_t>(lastPrintable));
    // Our font decides what the cell reads as: the character with this glyph.
    EXPECT_EQ(glyphFor(static_cast<unsigned char>(cell.symbol)),
              glyphFor(static_cast<unsigned char>(c.code)));
    EXPECT_EQ(cell.foreground, c.colour);
    EXPECT_EQ(cell.background, 0);
  }
}

TEST(CellMapper, PrintedTextReadsBackCellByCell) {
  Screen screen;
  screen.setTextColour(11);
  screen.printText("Sun 12:00");
  // A fresh screen prints from its top left corner, so character i of the text lies in cells[i],
  // the first row of the grid.
  CellGrid cells;
  CellMapper(Charset::quadrants).map(screen.picture(), cells);
  const std::string printed = "Sun 12:00";
  for (int i = 0; i < static_cast<int>(printed.size()); ++i) {
    SCOPED_TRACE(i);
    const TerminalCell& cell = cells[i];
    EXPECT_TRUE(cell.text);
    EXPECT_EQ(glyphFor(static_cast<unsigned char>(cell.symbol)),
              glyphFor(static_cast<unsigned char>(printed[i])));
  }
  // Compares all four fields: the cell after the text must be a blank, colour 0 on 0, and marked
  // as text.
  EXPECT_EQ(cells[printed.size()], TerminalCell{});
}

TEST(CellMapper, GlyphInTwoColoursBecomesBlocksLightingEveryQuadrantItTouches) {
  Picture picture;
  const auto lit = [](int x, int y) { return glyphPixel('A', x, y); };
  // Yellow in the upper four rows, light red in the lower four. The glyph's shape is whole, and
  // only the split of colours keeps it from being read as the letter.
  paintCell(picture, [&](int x, int y) { return lit(x, y) ? (y < 4 ? 14 : 12) : 0; });
  const TerminalCell cell = mapTestCell(picture);
  EXPECT_FALSE(cell.text);
  ASSERT_TRUE(quadrantsOf.count(cell.symbol)) << std::hex << static_cast<unsigned>(cell.symbol);
  const unsigned shown = quadrantsOf.at(cell.symbol);
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    // The shift binds tighter than the &, so this takes the quadrant's bit out of the mask.
    const bool holdsLit = quadrantsHolding(lit) >> quadrant & 1;
    // Judges the colour each quadrant ends up with, not the symbol, because a symbol and its
    // complement with swapped colours look alike. For the upper two quadrants in 14 and the lower
    // two in 12, U+2580 in 14 on 12 and U+2584 in 12 on 14 both pass.
    const int colour = shown >> quadrant & 1 ? cell.foreground : cell.background;
    EXPECT_EQ(colour != 0, holdsLit) << "quadrant " << quadrant;
    if (holdsLit) {
      EXPECT_EQ(colour, quadrant < 2 ? 14 : 12) << "quadrant " << quadrant;
    }
  }
}

TEST(CellMapper, GlyphOverAColouredBackgroundBecomesBlocksInBothColours) {
  Picture picture;
  paintCell(picture, [](int x, int y) { return glyphPixel('A', x, y) ? 15 : 1; });
  const TerminalCell cell = mapTestCell(picture);
  EXPECT_FALSE(cell.text);
  // A set, since either colour may be the foreground as long as the symbol is chosen to match.
  const std::set<int> pair = {cell.foreground, cell.background};
  EXPECT_EQ(pair, (std::set<int>{1, 15}));
}

// Shared by the vertical and horizontal suites; `place` is a pixel from 0 to 7 within the cell.
struct LineCase {
  int place;  // the line's column (vertical) or row (horizontal)
  bool sextants;
  char32_t expected;
};

// GoogleTest finds this by the parameter's type, so it has to stay in the namespace of LineCase.
void PrintTo(const LineCase& c, std::ostream* out) {
  *out << (c.sextants ? "sextants" : "quadrants") << " at " << c.place;
}

// GoogleTest takes only letters, digits and underscores in a test name and wants each name once in
// a suite. Set and place together are unique within each list below, e.g. "quadrants3".
std::string lineCaseName(const ::testing::TestParamInfo<LineCase>& info) {
  return (info.param.sextants ? "sextants" : "quadrants") + std::to_string(info.param.place);
}

class VerticalLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(VerticalLine, OnePixelWideStaysLitAsAHalfBlock) {
  const LineCase c = GetParam();
  Picture picture;
  // One colour on black, so unlike the horizontal lines below it is the shape alone that must fail
  // to match a glyph.
  paintCell(picture, [&](int x, int) { return x == c.place ? 10 : 0; });
  const TerminalCell cell = mapTestCell(picture, c.sextants);
  EXPECT_FALSE(cell.text) << "a one-pixel column is no glyph of our font";
  EXPECT_EQ(cell.symbol, c.expected);
  EXPECT_EQ(cell.foreground, 10);
  EXPECT_EQ(cell.background, 0);
}

// Places 3 and 4 stand on either side of the middle. The sextant cases expect half blocks too: a
// whole left or right column of sextants has no code of its own among U+1FB00-1FB3B.
INSTANTIATE_TEST_SUITE_P(
    Lines, VerticalLine,
    ::testing::Values(LineCase{0, false, U'\u258C'}, LineCase{3, false, U'\u258C'},
                      LineCase{4, false, U'\u2590'}, LineCase{7, false, U'\u2590'},
                      LineCase{0, true, U'\u258C'}, LineCase{5, true, U'\u2590'}),
    lineCaseName);

class HorizontalLine : public ::testing::TestWithParam<LineCase> {};

// Two colours along the line keep it from ever reading as a glyph.
TEST_P(HorizontalLine, OnePixelHighStaysLitInItsBand) {
  const LineCase c = GetParam();
  Picture picture;
  // Six pixels of 12 against two of 4: the symbol has one foreground, and the commoner colour
  // takes it.
  paintCell(picture, [&](int x, int y) { return y == c.place ? (x < 6 ? 12 : 4) : 0; });
  const TerminalCell cell = mapTestCell(picture, c.sextants);
  EXPECT_FALSE(cell.text);
  EXPECT_EQ(cell.symbol, c.expected);
  EXPECT_EQ(cell.foreground, 12);
  EXPECT_EQ(cell.background, 0);
}

// Row 7 is left out because a line there reads as an underscore, which has its own test. Eight
// rows do not divide by three, so the cases fix where the bands meet: row 2 is in the top one, 3
// and 4 in the middle, 5 in the bottom. Codes follow the mask of lit sextants less one, skipping
// the two half blocks: 1 and 2 give mask 3 and U+1FB02, 5 and 6 give mask 48 and 48 - 1 - 2 = 45,
// U+1FB2D.
INSTANTIATE_TEST_SUITE_P(Lines, HorizontalLine,
                         // clang-format off
    ::testing::Values(LineCase{0, false, U'\u2580'}, LineCase{3, false, U'\u2580'},
                      LineCase{4, false, U'\u2584'}, LineCase{6, false, U'\u2584'},
                      LineCase{0, true, U'\U0001FB02'},   // sextant-12
                      LineCase{2, true, U'\U0001FB02'},
                      LineCase{3, true, U'\U0001FB0B'},   // sextant-34
                      LineCase{4, true, U'\U0001FB0B'},
                      LineCase{5, true, U'\U0001FB2D'},   // sextant-56
                      LineCase{6, true, U'\U0001FB2D'}),
                         // clang-format on
                         lineCaseName);

TEST(CellMapper, SinglePixelsLightTheirSextant) {
  struct Case {
    int x, y;
    char32_t expected;
  };
  for (const Case c : {Case{0, 0, U'\U0001FB00'},     // sextant-1
                       Case{7, 0, U'\U0001FB01'},     // sextant-2
                       Case{7, 7, U'\U0001FB1E'}}) {  // sextant-6
    Picture picture;
    // Its neighbour in another colour, in the same sextant, keeps it from
    // reading as a glyph.
    paintCell(picture, [&](int x, int y) {
      // x ^ 1 is the other pixel of an even-odd pair, 1 for 0 and 6 for 7, so it never crosses the
      // middle. The two colours have a pixel each, a tie, which is why only the symbol is checked.
      return y != c.y ? 0 : x == c.x ? 9 : x == (c.x ^ 1) ? 13 : 0;
    });
    EXPECT_EQ(mapTestCell(picture, true).symbol, c.expected) << c.x << "," << c.y;
  }
}

TEST(CellMapper, CrossingLinesOfTwoColoursBothStayLitInTheCommonerColour) {
  Picture picture;
  // A white line across the top quadrants, a red one down the right.
  paintCell(picture, [](int x, int y) { return y == 1 ? 15 : x == 6 ? 4 : 0; });
  const TerminalCell cell = mapTestCell(picture);
  EXPECT_FALSE(cell.text);
  // Top left, top right and bottom right hold a lit pixel. The bottom left is black and needs the
  // background, which leaves a single colour for both lines.
  EXPECT_EQ(quadrantsOf.at(cell.symbol), 1u | 2u | 8u);
  EXPECT_EQ(cell.background, 0);
  // The white rule is tried first in the painting, so the pixel where the lines cross is white and
  // the red line loses one of its 8.
  EXPECT_EQ(cell.foreground, 15);  // 8 white pixels against 7 red
}

TEST(CellMapper, ThreeColoursWithoutBlackKeepTheTwoCommonest) {
  Picture picture;
  // Blue on the left half, light blue top right, white bottom right: white
  // is nearer light blue than blue, so it joins the light blue.
  paintCell(picture, [](int x, int y) { return x < 4 ? 1 : y < 4 ? 9 : 15; });
  // Without this the light blue and the white would tie at 16 pixels each; now it is 17 against
  // 15, with blue at 32.
  picture.at(column * cellSize + 7, row * cellSize + 7) = 9;  // light blue the commoner
  const TerminalCell cell = mapTestCell(picture);
  EXPECT_FALSE(cell.text);
  // The quadrants shown in light blue, whichever way round the colours are. With 9 as the
  // background the symbol marks the blue ones: U+258C has mask 5, and 15 without 5 is 10, the
  // right half.
  const unsigned lightBlue =
      cell.foreground == 9 ? quadrantsOf.at(cell.symbol) : 15u & ~quadrantsOf.at(cell.symbol);
  EXPECT_EQ((std::set<int>{cell.foreground, cell.background}), (std::set<int>{1, 9}));
  EXPECT_EQ(lightBlue, 2u | 8u);
}

TEST(CellMapper, OneColourFillingEverySubBlockIsAColouredBlank) {
  Picture picture;
  // Four pixels, one in each quadrant: (2, 2), (5, 2), (2, 6) and (5, 6). With no quadrant left
  // black, the whole cell takes the colour.
  paintCell(picture, [](int x, int y) { return (x == 2 || x == 5) && (y == 2 || y == 6) ? 6 : 0; });
  const TerminalCell cell = mapTestCell(picture);
  // Only this and the background tell the cell from a true blank, as the symbol is a space in
  // both.
  EXPECT_FALSE(cell.text);
  EXPECT_EQ(cell.symbol, U' ');
  EXPECT_EQ(cell.background, 6);
}

TEST(CellMapper, LineAlongTheBottomRowIsTheUnderscoreItLooksLike) {
  Picture picture;
  // The same two-coloured line that stays a picture in rows 0 to 6 of the horizontal cases. Here
  // two pixels of another colour do not stop the reading, and the commoner colour becomes the
  // character's.
  paintCell(picture, [](int x, int y) { return y == 7 ? (x < 6 ? 12 : 4) : 0; });
  const TerminalCell cell = mapTestCell(picture);
  EXPECT_TRUE(cell.text);
  EXPECT_EQ(cell.symbol, U'_');
  EXPECT_EQ(cell.foreground, 12);
}

// A glyph in colour 15 with changes laid over it. Places are within the cell, and `name` doubles
// as the test's name, so it must be made of letters, digits or underscores.
struct MarkCase {
  const char* name;
  char code;
  std::vector<std::pair<int, int>> marks;   // (x, y) painted in colour 9
  std::vector<std::pair<int, int>> erased;  // glyph pixels painted black
  bool readsAsText;
};

void PrintTo(const MarkCase& c, std::ostream* out) { *out << c.name; }

class MarkedGlyph : public ::testing::TestWithParam<MarkCase> {};

// A curve point, a tick or the erase of one across a label leaves it its
// character; more than a few, or a glyph that small, does not.
TEST_P(MarkedGlyph, ReadsAsItsCharacterWhenTheMarksAreFew) {
  const MarkCase& c = GetParam();
  Picture picture;
  // The order matters: the glyph first, then the marks over it, then the erased pixels, which
  // would win at a place named in both lists.
  paintCell(picture, [&](int x, int y) { return glyphPixel(c.code, x, y) ? 15 : 0; });
  for (const auto& [x, y] : c.marks) picture.at(column * cellSize + x, row * cellSize + y) = 9;
  for (const auto& [x, y] : c.erased) picture.at(column * cellSize + x, row * cellSize + y) = 0;
  const TerminalCell cell = mapTestCell(picture);
  EXPECT_EQ(cell.text, c.readsAsText);
  // A cell that fails to read as text may become any block symbol, so the symbol and colours are
  // checked only for the readable ones.
  if (c.readsAsText) {
    EXPECT_EQ(cell.symbol, static_cast<char32_t>(c.code));
    EXPECT_EQ(cell.foreground, 15);
    EXPECT_EQ(cell.background, 0);
  }
}

// The cases stand on both sides of the limits: three marks pass and four do not, one erased pixel
// passes and two do not, and one of each together passes. For '.', with few pixels of its own, two
// marks are already too many.
INSTANTIATE_TEST_SUITE_P(Labels, MarkedGlyph,
                         // clang-format off
    ::testing::Values(
        // '3' and '0' have their right column and bottom row clear.
        MarkCase{"pointBesideIt", '3', {{7, 2}}, {}, true},
        MarkCase{"pointOnIt", '0', {{1, 3}}, {}, true},
        MarkCase{"tickAcrossIt", '6', {{7, 0}, {7, 1}, {7, 2}}, {}, true},
        MarkCase{"onePixelErased", '8', {}, {{0, 1}}, true},
        MarkCase{"pointAndErase", '1', {{7, 7}}, {{2, 0}}, true},
        MarkCase{"fourMarks", '3', {{7, 0}, {7, 1}, {7, 2}, {7, 3}}, {}, false},
        MarkCase{"twoPixelsErased", '8', {}, {{0, 1}, {0, 2}}, false},
        MarkCase{"smallGlyphWithTwoMarks", '.', {{0, 0}, {7, 0}}, {}, false}),
                         // clang-format on
                         [](const auto& test) { return std::string(test.param.name); });

// Where the ecliptic crossed the labels, "30" once showed
// as "3" and a block. Every label cell of every frame of a turn must print
// as its digit; what the labels alone would show is the truth.
TEST(CellMapper, EveryDegreeLabelReadsAsItsDigitsInEveryFrameOfATurn) {
  // One mapper serves every frame, so labels are also read from the cells it has kept.
  const CellMapper mapper(Charset::quadrants);
  testing::StartedChart chart(43200, "06-21-2025");
  chart.io.keepTones = false;
  Screen labels;  // the labels alone, printed as the chart prints them
  constexpr int labelRow = 15;
  int checked = 0;
  for (int frame = 0; frame < 2 * testing::framesPerTurn; ++frame) {
    // The labels are redrawn from the state as it stands before chart.frame(), and only at every
    // eighth pixel step; in between, the last ones drawn remain the truth to compare with.
    if (static_cast<int>(chart.state.pixelStep) % 8 == 0) drawDegreeLabels(chart.state, labels);
    chart.frame();
    for (int labelColumn = 1; labelColumn <= textColumns; ++labelColumn) {
      const char digit = testing::cellCharacter(labels.picture(), labelRow, labelColumn, 15);
      // Blanks and other characters are passed over; only the digits of the labels are compared.
      if (digit < '0' || digit > '9') continue;
      // cellCharacter is asked with a row and column counted from 1, mapCell with ones counted
      // from 0.
      const TerminalCell cell = mapper.mapCell(chart.picture(), labelColumn - 1, labelRow - 1);
      ASSERT_TRUE(cell.text && cell.symbol == static_cast<char32_t>(digit) && cell.foreground == 15)
          << "frame " << frame << ", column " << labelColumn << ": '" << digit << "' shows as U+"
          << std::hex << static_cast<unsigned>(cell.symbol);
      ++checked;
    }
  }
  // Keeps the test from passing by skipping everything: more than ten digits a frame, on average,
  // must have been compared.
  EXPECT_GT(checked, 2 * testing::framesPerTurn * 10) << "the labels were there to read";
}

struct CharsetCase {
  const char* name;
  Charset charset;
  std::function<bool(char32_t)> allowed;  // the picture's symbols, beside our printable ones
};

void PrintTo(const CharsetCase& c, std::ostream* out) { *out << c.name; }

// Compares the full char32_t, so block symbols are refused and the later cast to a byte loses
// nothing.
bool printable(char32_t symbol) { return symbol >= U' ' && symbol <= U'~'; }

class CellCharset : public ::testing::TestWithParam<CharsetCase> {};

// Over a whole turn a cell is a printable character of our font or one of
// the set's own symbols, never anything else; text cells are text in all.
TEST_P(CellCharset, EveryCellOfATurnKeepsToTheSet) {
  const CharsetCase& c = GetParam();
  const CellMapper mapper(c.charset);
  // Stands for what counts as text, which must not depend on the set: where quadrants read a
  // character, the tested set must give the same symbol, colours and flag.
  const CellMapper reference(Charset::quadrants);
  std::set<char32_t> seen;
  CellGrid cells;
  CellGrid quadrantCells;
  for (const Picture& picture : testing::turnPictures()) {
    mapper.map(picture, cells);
    reference.map(picture, quadrantCells);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const TerminalCell& cell = cells[i];
      ASSERT_TRUE(cell.text ? printable(cell.symbol) : c.allowed(cell.symbol))
          << "U+" << std::hex << static_cast<unsigned>(cell.symbol);
      if (quadrantCells[i].text) {
        ASSERT_EQ(cell, quadrantCells[i]) << "cell " << i;
      }
      // Collects only the symbols used as pictures. A mapper that drew with nothing but a blank
      // and a full block would stop at two and fail below.
      if (!cell.text) seen.insert(cell.symbol);
    }
  }
  EXPECT_GT(seen.size(), 2u) << "the picture draws with the set";
}

// For ascii the allowed picture symbols are the printable characters themselves, so there only the
// cell's `text` flag tells a picture from a letter.
INSTANTIATE_TEST_SUITE_P(Sets, CellCharset,
                         ::testing::Values(CharsetCase{"ascii", Charset::ascii, printable},
                                           CharsetCase{"blocks", Charset::blocks,
                                                       [](char32_t s) {
                                                         return s == U' ' || s == U'\u2580' ||
                                                                s == U'\u2584' || s == U'\u2588' ||
                                                                s == U'\u258C' || s == U'\u2590';
                                                       }},
                                           CharsetCase{"quadrants", Charset::quadrants,
                                                       [](char32_t s) {
                                                         return s == U' ' ||
                                                                (s >= U'\u2580' && s <= U'\u259F');
                                                       }},
                                           CharsetCase{"sextants", Charset::sextants,
                                                       [](char32_t s) {
                                                         // The full block and the two halves are listed apart
                                                         // because they lie outside the sextants' own range.
                                                         return s == U' ' || s == U'\u2588' ||
                                                                s == U'\u258C' || s == U'\u2590' ||
                                                                (s >= U'\U0001FB00' &&
                                                                 s <= U'\U0001FB3B');
                                                       }}),
                         [](const auto& test) { return std::string(test.param.name); });

// `colourAt` may paint in colour 10 and black only, as the test expects exactly those two in the
// cell.
struct HalfBlockCase {
  const char* name;
  std::function<int(int x, int y)> colourAt;
  char32_t expected;
};

void PrintTo(const HalfBlockCase& c, std::ostream* out) { *out << c.name; }

class HalfBlocks : public ::testing::TestWithParam<HalfBlockCase> {};

// The quadrants the half blocks cannot show become the smallest half (or the
// full block) that holds every lit one, along the way the pixels run.
TEST_P(HalfBlocks, KeepEveryLitQuadrantLit) {
  const HalfBlockCase& c = GetParam();
  Picture picture;
  paintCell(picture, c.colourAt);
  const TerminalCell cell = CellMapper(Charset::blocks).mapCell(picture, column, row);
  EXPECT_FALSE(cell.text);
  EXPECT_EQ(cell.symbol, c.expected) << std::hex << static_cast<unsigned>(cell.symbol);
  EXPECT_EQ(cell.foreground, 10);
  EXPECT_EQ(cell.background, 0);
}

// The dash and the stub each touch one quadrant, which two halves could hold; the way they run
// decides. The dash is 3 wide and 1 high, so the upper half; the stub is 1 wide and 3 high, so the
// right half. The diagonal touches two opposite quadrants and the corner three, which no half
// holds, so both become the full block.
INSTANTIATE_TEST_SUITE_P(
    Shapes, HalfBlocks,
    // clang-format off
    ::testing::Values(
        HalfBlockCase{"dashTopLeft", [](int x, int y) { return y == 1 && x < 3 ? 10 : 0; }, U'\u2580'},
        HalfBlockCase{"stubBottomRight",
                      [](int x, int y) { return x == 6 && y > 4 ? 10 : 0; }, U'\u2590'},
        HalfBlockCase{"verticalLine", [](int x, int) { return x == 2 ? 10 : 0; }, U'\u258C'},
        HalfBlockCase{"diagonal", [](int x, int y) { return x == y ? 10 : 0; }, U'\u2588'},
        HalfBlockCase{"corner",
                      [](int x, int y) { return (y == 1 || x == 1) && x < 6 && y < 6 ? 10 : 0; },
                      U'\u2588'}),
    // clang-format on
    [](const auto& test) { return std::string(test.param.name); });

TEST(CellMapper, AsciiPictureKeepsThinLinesLitWithTheNearestCharacter) {
  const CellMapper ascii(Charset::ascii);
  Picture vertical;
  paintCell(vertical, [](int x, int) { return x == 3 ? 13 : 0; });
  const TerminalCell line = ascii.mapCell(vertical, column, row);
  // The symbol is a character of the font, but the cell is still a picture: the line only
  // resembles the glyph.
  EXPECT_FALSE(line.text);
  EXPECT_EQ(line.symbol, U'|');
  EXPECT_EQ(line.foreground, 13);

  // A lone point, wherever it is, stays lit and stays small (the ecliptic
  // once came out as a line of underscores).
  for (int y = 0; y < cellSize; ++y)
    for (int x = 0; x < cellSize; ++x) {
      Picture point;
      // A new picture for each of the 64 places, so just one pixel is lit; the mapper is shared
      // and may reuse shapes it has met.
      point.at(column * cellSize + x, row * cellSize + y) = 9;
      const TerminalCell dot = ascii.mapCell(point, column, row);
      ASSERT_NE(dot.symbol, U' ') << x << ", " << y;
      ASSERT_TRUE(printable(dot.symbol));
      int pixels = 0;
      for (const std::uint8_t glyphRow : glyphFor(static_cast<unsigned char>(dot.symbol)))
        pixels += std::popcount(glyphRow);
      // Six pixels leave room for a dot or a comma but not for a line across all 8 columns.
      EXPECT_LE(pixels, 6) << x << ", " << y << ": '" << static_cast<char>(dot.symbol) << "'";
    }
}

}  // namespace
}  // namespace pelmorin

namespace pelmorin {
namespace {

TEST(CellMapper, MappingOnlyChangedCellsGivesWhatAWholeMappingGives) {
  for (const Charset charset : {Charset::ascii, Charset::quadrants, Charset::sextants}) {
    const CellMapper mapper(charset);
    testing::StartedChart chart(43200, "06-21-2025");
    CellGrid pieces{}, whole{};
    Picture mapped;
    // mapChanged relies on `pieces` being the mapping of `mapped`. Mapping the starting picture
    // once sets that up; otherwise cells that never change would keep their default values
    // unmapped.
    mapper.map(mapped, pieces);
    for (int frame = 0; frame < 200; ++frame) {
      chart.frame();
      // The rows it says it mapped again are those whose pixels changed.
      TextRowSet changedRows = 0;
      for (int band = 0; band < textRows; ++band)
        for (int i = band * cellSize * screenWidth; i < (band + 1) * cellSize * screenWidth; ++i)
          if (chart.picture().pixels[std::size_t(i)] != mapped.pixels[std::size_t(i)])
            changedRows |= TextRowSet{1} << band;
      ASSERT_EQ(mapper.mapChanged(chart.picture(), mapped, pieces), changedRows)
          << "frame " << frame;
      mapper.map(chart.picture(), whole);
      ASSERT_EQ(pieces, whole) << "frame " << frame;
      // The next frame's comparison starts from `mapped`, so a pixel left behind here would show
      // up as a false change later.
      ASSERT_EQ(mapped, chart.picture()) << "frame " << frame;
    }
  }
}

// The mapper keeps the cells it read: one that has met far more cells than
// it keeps (a strip's worth over many frames) reads each as a new one does.
TEST(CellMapper, CellsMetBeforeReadAsAtFirstSight) {
  for (const Charset charset : {Charset::ascii, Charset::quadrants}) {
    const CellMapper seasoned(charset);
    testing::StartedChart chart(43200, "06-21-2025");
    for (int frame = 0; frame < 400; ++frame) {
      chart.frame();
      // True at frames 39, 79 and so on to 399: ten checks for each set, each after more cells
      // have passed through the seasoned mapper.
      const bool check = frame % 40 == 39;
      // Made anew for each check, so it holds nothing from earlier frames. std::in_place builds
      // the mapper inside the optional, with no copy of its large arrays.
      const std::optional<CellMapper> fresh =
          check ? std::optional<CellMapper>(std::in_place, charset) : std::nullopt;
      for (int y = 0; y < textRows; ++y)
        for (int x = 0; x < textColumns; ++x) {
          // Runs on every frame, not just the checked ones: filling the slots and pushing cells
          // out of them is what seasons the mapper. Some 2,000 cells a frame over 400 frames pass
          // through 2,048 slots.
          const TerminalCell cell = seasoned.mapCell(chart.picture(), x, y);
          if (check) {
            // `fresh` holds a mapper only when `check` is true, so it may be used only inside this
            // branch.
            ASSERT_EQ(cell, fresh->mapCell(chart.picture(), x, y))
                << "frame " << frame << ", cell " << x << ", " << y;
          }
        }
    }
  }
}

}  // namespace
}  // namespace pelmorin
