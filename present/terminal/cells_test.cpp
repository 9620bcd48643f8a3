#include "present/terminal/cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "platform/font.h"
#include "platform/screen.h"

namespace pelmorin {
namespace {

constexpr int column = 7;
constexpr int row = 3;

// Colours the pixels of the test cell by a rule on their place in it.
void paintCell(Picture& picture, const std::function<int(int x, int y)>& colourAt) {
  for (int y = 0; y < cellSize; ++y)
    for (int x = 0; x < cellSize; ++x)
      picture.at(column * cellSize + x, row * cellSize + y) =
          static_cast<std::uint8_t>(colourAt(x, y));
}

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

unsigned quadrantsHolding(const std::function<bool(int x, int y)>& lit) {
  unsigned mask = 0;
  for (int y = 0; y < cellSize; ++y)
    for (int x = 0; x < cellSize; ++x)
      if (lit(x, y)) mask |= 1u << ((y >= 4 ? 2 : 0) + (x >= 4 ? 1 : 0));
  return mask;
}

TerminalCell mapTestCell(const Picture& picture, bool sextants = false) {
  return CellMapper(sextants ? TerminalCharset::sextants : TerminalCharset::quadrants)
      .mapCell(picture, column, row);
}

TEST(CellMapper, BlackCellIsABlankOnBlack) {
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
  for (const Case c : {Case{'A', 15}, Case{'g', 14}, Case{'7', 4}, Case{'~', 1}, Case{'#', 8}}) {
    SCOPED_TRACE(c.code);
    Picture picture;
    paintCell(picture, [&](int x, int y) { return glyphPixel(c.code, x, y) ? c.colour : 0; });
    const TerminalCell cell = mapTestCell(picture);
    ASSERT_TRUE(cell.text);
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
  CellGrid cells;
  CellMapper(TerminalCharset::quadrants).map(screen.picture(), cells);
  const std::string printed = "Sun 12:00";
  for (int i = 0; i < static_cast<int>(printed.size()); ++i) {
    SCOPED_TRACE(i);
    const TerminalCell& cell = cells[i];
    EXPECT_TRUE(cell.text);
    EXPECT_EQ(glyphFor(static_cast<unsigned char>(cell.symbol)),
              glyphFor(static_cast<unsigned char>(printed[i])));
  }
  EXPECT_EQ(cells[printed.size()], TerminalCell{});
}

TEST(CellMapper, GlyphInTwoColoursBecomesBlocksLightingEveryQuadrantItTouches) {
  Picture picture;
  const auto lit = [](int x, int y) { return glyphPixel('A', x, y); };
  paintCell(picture, [&](int x, int y) { return lit(x, y) ? (y < 4 ? 14 : 12) : 0; });
  const TerminalCell cell = mapTestCell(picture);
  EXPECT_FALSE(cell.text);
  ASSERT_TRUE(quadrantsOf.count(cell.symbol)) << std::hex << static_cast<unsigned>(cell.symbol);
  const unsigned shown = quadrantsOf.at(cell.symbol);
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    const bool holdsLit = quadrantsHolding(lit) >> quadrant & 1;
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
  const std::set<int> pair = {cell.foreground, cell.background};
  EXPECT_EQ(pair, (std::set<int>{1, 15}));
}

struct LineCase {
  int place;  // the line's column (vertical) or row (horizontal)
  bool sextants;
  char32_t expected;
};

std::string lineCaseName(const ::testing::TestParamInfo<LineCase>& info) {
  return (info.param.sextants ? "sextants" : "quadrants") + std::to_string(info.param.place);
}

class VerticalLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(VerticalLine, OnePixelWideStaysLitAsAHalfBlock) {
  const LineCase c = GetParam();
  Picture picture;
  paintCell(picture, [&](int x, int) { return x == c.place ? 10 : 0; });
  const TerminalCell cell = mapTestCell(picture, c.sextants);
  EXPECT_FALSE(cell.text) << "a one-pixel column is no glyph of our font";
  EXPECT_EQ(cell.symbol, c.expected);
  EXPECT_EQ(cell.foreground, 10);
  EXPECT_EQ(cell.background, 0);
}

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
  paintCell(picture, [&](int x, int y) { return y == c.place ? (x < 6 ? 12 : 4) : 0; });
  const TerminalCell cell = mapTestCell(picture, c.sextants);
  EXPECT_FALSE(cell.text);
  EXPECT_EQ(cell.symbol, c.expected);
  EXPECT_EQ(cell.foreground, 12);
  EXPECT_EQ(cell.background, 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, HorizontalLine,
                         // clang-format off
    ::testing::Values(LineCase{0, false, U'\u2580'}, LineCase{3, false, U'\u2580'},
                      LineCase{4, false, U'\u2584'}, LineCase{7, false, U'\u2584'},
                      LineCase{0, true, U'\U0001FB02'},   // sextant-12
                      LineCase{2, true, U'\U0001FB02'},
                      LineCase{3, true, U'\U0001FB0B'},   // sextant-34
                      LineCase{4, true, U'\U0001FB0B'},
                      LineCase{5, true, U'\U0001FB2D'},   // sextant-56
                      LineCase{7, true, U'\U0001FB2D'}),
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
  EXPECT_EQ(quadrantsOf.at(cell.symbol), 1u | 2u | 8u);
  EXPECT_EQ(cell.background, 0);
  EXPECT_EQ(cell.foreground, 15);  // 8 white pixels against 7 red
}

TEST(CellMapper, ThreeColoursWithoutBlackKeepTheTwoCommonest) {
  Picture picture;
  // Blue on the left half, light blue top right, white bottom right: white
  // is nearer light blue than blue, so it joins the light blue.
  paintCell(picture, [](int x, int y) { return x < 4 ? 1 : y < 4 ? 9 : 15; });
  picture.at(column * cellSize + 7, row * cellSize + 7) = 9;  // light blue the commoner
  const TerminalCell cell = mapTestCell(picture);
  EXPECT_FALSE(cell.text);
  const unsigned lightBlue =
      cell.foreground == 9 ? quadrantsOf.at(cell.symbol) : 15u & ~quadrantsOf.at(cell.symbol);
  EXPECT_EQ((std::set<int>{cell.foreground, cell.background}), (std::set<int>{1, 9}));
  EXPECT_EQ(lightBlue, 2u | 8u);
}

TEST(CellMapper, OneColourFillingEverySubBlockIsAColouredBlank) {
  Picture picture;
  paintCell(picture, [](int x, int y) { return (x == 2 || x == 5) && (y == 2 || y == 6) ? 6 : 0; });
  const TerminalCell cell = mapTestCell(picture);
  EXPECT_FALSE(cell.text);
  EXPECT_EQ(cell.symbol, U' ');
  EXPECT_EQ(cell.background, 6);
}

}  // namespace
}  // namespace pelmorin
