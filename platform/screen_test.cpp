/*
 * Checks the screen services from outside: each test makes its own Screen, calls the drawing or
 * printing services and compares what the picture, the cursor or the call log then holds. Figures
 * are compared as sets of lit pixels, which carry no colour and leave out black, so drawing in
 * black and drawing nothing look the same there. Text is read back from the picture cell by cell
 * at a given row, column and colour. Pixels count from 0 and text cells from 1. Within a test the
 * steps build on each other, since printing goes on from wherever the cursor was left.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/font.h"
#include "tests/support/picture_text.h"
#include "tests/support/recorded_calls.h"

namespace pelmorin {
namespace {

using testing::litPixels;
using Pixels = std::set<std::pair<int, int>>;

// Turns offsets from a centre into screen pixels, so one table of shapes serves any centre: offset
// (-1, 0) about (100, 50) becomes (99, 50).
Pixels around(int cx, int cy, Pixels offsets) {
  Pixels shifted;
  for (auto [dx, dy] : offsets) shifted.insert({cx + dx, cy + dy});
  return shifted;
}

TEST(DrawLine, CoversBothEndPointsAndStopsAtTheEdge) {
  Screen screen;
  // Column 640 is one past the last, so the line is cut to columns 1 to 639; column 0 stays dark
  // because the line starts at 1.
  screen.drawLine(1, 100, 640, 100, 13);
  Pixels expected;
  for (int x = 1; x <= 639; ++x) expected.insert({x, 100});
  EXPECT_EQ(litPixels(screen.picture()), expected);
  EXPECT_EQ(screen.picture().at(1, 100), 13);
}

TEST(DrawLine, VerticalLinesEitherWayRound) {
  Screen a, b;
  a.drawLine(324, 63, 324, 79, 13);
  b.drawLine(324, 79, 324, 63, 13);
  Pixels expected;
  for (int y = 63; y <= 79; ++y) expected.insert({324, y});
  EXPECT_EQ(litPixels(a.picture()), expected);
  EXPECT_EQ(a.picture(), b.picture());
}

// Halves go to the even neighbour: 2.5 to 2, 10.5 to 10 and 12.5 to 12. Rounding halves up would
// give column 3 and rows 11 to 13 instead.
TEST(DrawLine, RealCoordinatesRoundHalvesToEven) {
  Screen screen;
  screen.drawLine(2.5f, 10.5f, 2.5f, 12.5f, 7);  // x 2, rows 10 to 12
  EXPECT_EQ(litPixels(screen.picture()), (Pixels{{2, 10}, {2, 11}, {2, 12}}));
}

TEST(DrawLine, FarOffAndNonFiniteCoordinates) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  const float nan = std::nanf("");
  // clang-format off
  const struct {
    float x1, y1, x2, y2;
    // Pixels expected on a black screen: a level line across it all lights 640, an upright one
    // 200. One NaN or infinite coordinate drops the whole line, even when its other end is on the
    // screen.
    std::size_t lit;
  } cases[] = {
      {-1e30f, 50, 1e30f, 50, 640},  // crosses the whole screen: cut at both edges
      {7, -1e9f, 7, 1e9f, 200},
      {-5000, 50, -3000, 50, 0},     // wholly left of the screen
      {100, 300, 200, 300, 0},       // wholly below it
      {-148, 100, -148, 105, 0},
      {nan, 50, 10, 50, 0},
      {10, 50, inf, 50, 0},
      {-inf, 50, inf, 50, 0},
      {10, nan, 10, 20, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    Screen screen;
    screen.drawLine(c.x1, c.y1, c.x2, c.y2, 13);
    EXPECT_EQ(litPixels(screen.picture()).size(), c.lit)
        << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
}

TEST(DrawLine, DiagonalLinesStayOnTheScreen) {
  Screen screen;
  // The line runs through equal x and y from -1000 to 2000. Only 0 to 199 lies on the picture, the
  // height giving out before the width, hence 200 pixels.
  screen.drawLine(-1000, -1000, 2000, 2000, 4);
  for (auto [x, y] : litPixels(screen.picture())) EXPECT_EQ(x, y);
  EXPECT_EQ(litPixels(screen.picture()).size(), 200u);
}

TEST(DrawWholeLine, DrawsAndLogsWhatDrawLineDoes) {
  // Level, upright and slanted lines, some reaching past an edge. The black line and the one in
  // colour 16 leave the picture black, so for those the log comparison is what tells the two calls
  // apart.
  const struct {
    int x1, y1, x2, y2, colour;
  } lines[] = {{1, 100, 640, 100, 13}, {323, 94, 323, 105, 0}, {-9, 97, -9, 103, 13},
               {5, -20, 5, 300, 4},    {700, 5, 700, 9, 2},    {3, 7, 40, 90, 6},
               {10, 10, 20, 10, 16},   {-5, 199, 900, 199, 1}};
  for (const auto& l : lines) {
    Screen whole, real;
    std::vector<ScreenCall> wholeLog, realLog;
    whole.logCallsTo(&wholeLog);
    real.logCallsTo(&realLog);
    whole.drawWholeLine(l.x1, l.y1, l.x2, l.y2, l.colour);
    real.drawLine(static_cast<float>(l.x1), static_cast<float>(l.y1), static_cast<float>(l.x2),
                  static_cast<float>(l.y2), l.colour);
    EXPECT_EQ(whole.picture(), real.picture()) << l.x1 << "," << l.y1 << " " << l.x2 << "," << l.y2;
    // Logged arguments are floats in both logs, so whole and real coordinates compare equal.
    EXPECT_EQ(wholeLog, realLog) << l.x1 << "," << l.y1 << " " << l.x2 << "," << l.y2;
  }
}

TEST(PlotPoint, OnePixelOrNothing) {
  Screen screen;
  screen.plotPoint(692, 107.47f, 0);
  screen.plotPoint(-1, 5, 9);
  screen.plotPoint(5, 200, 9);
  screen.plotPoint(std::nanf(""), 5, 9);
  EXPECT_TRUE(litPixels(screen.picture()).empty());
  // Rounding comes before the edge test: 639.4 and 199.4 round to the last column and row, and the
  // point is kept.
  screen.plotPoint(639.4f, 199.4f, 9);
  screen.plotPoint(12, 139.17f, 9);
  EXPECT_EQ(litPixels(screen.picture()), (Pixels{{639, 199}, {12, 139}}));
}

TEST(DrawCircle, SmallRadiiFollowTheSquashedMidpointRule) {
  // clang-format off
  const struct {
    // Radius 1 is the odd one out: it lights its centre and nothing above or below. From radius 2
    // the centre stays dark, and radii 2 and 3 both reach just one row up and down.
    float radius;
    Pixels offsets;
  } cases[] = {
      {0, {{0, 0}}},
      {1, {{-1, 0}, {0, 0}, {1, 0}}},
      {2, {{0, 1}, {0, -1}, {2, 0}, {-2, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}}},
      {3, {{0, 1}, {0, -1}, {3, 0}, {-3, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1},
           {2, 1}, {2, -1}, {-2, 1}, {-2, -1}}},
  };
  // clang-format on
  for (const auto& c : cases) {
    Screen screen;
    screen.drawCircle(100, 50, c.radius, 15);
    EXPECT_EQ(litPixels(screen.picture()), around(100, 50, c.offsets)) << c.radius;
  }
}

TEST(DrawCircle, RadiusThirteenSpansFiveRowsEachWay) {
  Screen screen;
  screen.drawCircle(324, 100, 13, 15);
  const Pixels lit = litPixels(screen.picture());
  // These start beyond any pixel of the picture, so the first lit one replaces them all.
  int left = 1000, right = -1, top = 1000, bottom = -1;
  for (auto [x, y] : lit) {
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
    // Symmetric about both axes through the centre.
    EXPECT_TRUE(lit.count({648 - x, y}) && lit.count({x, 200 - y})) << x << "," << y;
  }
  EXPECT_EQ(left, 311);
  EXPECT_EQ(right, 337);
  EXPECT_EQ(top, 95);
  EXPECT_EQ(bottom, 105);
  EXPECT_TRUE(lit.count({311, 100}) && lit.count({324, 95}) && lit.count({324, 105}));
  EXPECT_FALSE(lit.count({324, 100}));  // an outline, not a disc
}

TEST(DrawCircle, RedrawingInBlackErasesExactly) {
  Screen screen;
  for (float r : {1.f, 2.f, 3.f, 13.f}) screen.drawCircle(200, 85, r, 12);
  // All four circles are drawn before any is erased. This ends in black only if a circle covers
  // the same pixels whatever its colour.
  for (float r : {1.f, 2.f, 3.f, 13.f}) screen.drawCircle(200, 85, r, 0);
  EXPECT_TRUE(litPixels(screen.picture()).empty());
}

TEST(DrawCircle, OffTheScreenIsClipped) {
  Screen screen;
  screen.drawCircle(-5000, 100, 13, 15);
  screen.drawCircle(320, 9000, 3, 15);
  screen.drawCircle(std::nanf(""), 100, 3, 15);
  screen.drawCircle(100, 100, std::numeric_limits<float>::infinity(), 15);
  screen.drawCircle(100, 100, 1e30f, 15);
  // None of the calls so far may leave a pixel, or the check of the arc below would count it too.
  EXPECT_TRUE(litPixels(screen.picture()).empty());
  // The centre lies past the last column, 639, yet the left end, 643 - 13 = 630, is still visible.
  screen.drawCircle(643, 100, 13, 15);  // only its left arc is on the screen
  const Pixels lit = litPixels(screen.picture());
  ASSERT_FALSE(lit.empty());
  for (auto [x, y] : lit) EXPECT_GE(x, 630);
  EXPECT_TRUE(lit.count({630, 100}));
}

TEST(PrintText, APrintedCharacterPaintsItsWholeCell) {
  Screen screen;
  for (int y = 0; y < 8; ++y) screen.drawLine(0, y, 7, y, 9);  // cell (1, 1) filled
  screen.setTextColour(14);
  screen.printText("A");
  EXPECT_EQ(testing::cellCharacter(screen.picture(), 1, 1, 14), 'A');
  // Printing moved the cursor to column 2, so it has to go back to overprint the same cell. The
  // space must black out all 64 pixels, not just leave them alone.
  screen.locateCursor(1, 1);
  screen.printText(" ");
  EXPECT_TRUE(litPixels(screen.picture()).empty());
  EXPECT_EQ(screen.cursorColumn(), 2);
}

TEST(PrintText, LineFitMovesAWholeItemToTheNextRow) {
  Screen screen;
  screen.setTextColour(15);
  screen.locateCursor(15, 75);
  screen.printNumber(360);
  EXPECT_EQ(testing::rowText(screen.picture(), 15, 75, 5, 15), " 360 ");
  EXPECT_EQ(screen.cursorColumn(), 80);
  // The number took columns 75 to 79, leaving one free. Four spaces do not fit there, so they move
  // together to row 16 and end with the cursor at column 5.
  screen.printText("    ");
  EXPECT_EQ(screen.cursorRow(), 16);
  EXPECT_EQ(screen.cursorColumn(), 5);

  screen.locateCursor(10, 78);
  screen.printText("abc");  // three fit at 78-80
  EXPECT_EQ(screen.cursorRow(), 10);
  EXPECT_EQ(screen.cursorColumn(), 81);
  screen.locateCursor(10, 78);
  screen.printText("abcd");  // four do not
  EXPECT_EQ(testing::rowText(screen.picture(), 11, 1, 4, 15), "abcd");

  screen.locateCursor(5, 1);
  // 80 characters fill row 5 and the other five go to row 6, which leaves the cursor at column 6.
  const std::string longer(85, 'x');  // longer than a row: wraps at 81
  screen.printText(longer);
  EXPECT_EQ(screen.cursorRow(), 6);
  EXPECT_EQ(screen.cursorColumn(), 6);
}

TEST(PrintText, RowTwentyFiveEndingAtColumnEightyDoesNotScroll) {
  Screen screen;
  screen.locateCursor(1, 1);
  screen.printText("top");
  screen.locateCursor(25, 77);
  // The text ends exactly in column 80 and the cursor waits at 81. Moving to a new line at once
  // would scroll the picture and push "top" off row 1.
  screen.printText("abcd");
  EXPECT_EQ(testing::rowText(screen.picture(), 25, 77, 4, 15), "abcd");
  EXPECT_EQ(testing::rowText(screen.picture(), 1, 1, 3, 15), "top");
  EXPECT_EQ(screen.cursorRow(), 25);
  EXPECT_EQ(screen.cursorColumn(), 81);
}

TEST(PrintText, NewLinesScrollRowsOneToTwentyFourOnly) {
  Screen screen;
  screen.locateCursor(15, 10);
  screen.printTextLine("   ");
  EXPECT_EQ(screen.cursorRow(), 16);
  EXPECT_EQ(screen.cursorColumn(), 1);

  screen.locateCursor(2, 1);
  screen.printText("two");
  screen.locateCursor(25, 1);
  screen.printText("foot");
  screen.locateCursor(24, 1);
  // The new line on row 24 moves rows 2 to 24 up by one: "two" goes to row 1, "last" to row 23,
  // and row 24 comes up blank. Row 25 keeps "foot".
  screen.printTextLine("last");
  EXPECT_EQ(testing::rowText(screen.picture(), 1, 1, 3, 15), "two");
  EXPECT_EQ(testing::rowText(screen.picture(), 23, 1, 4, 15), "last");
  EXPECT_EQ(testing::rowText(screen.picture(), 24, 1, 4, 15), "    ");
  EXPECT_EQ(testing::rowText(screen.picture(), 25, 1, 4, 15), "foot");
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), 1);

  screen.locateCursor(25, 5);
  screen.printTextLine("x");  // from row 25 too the area scrolls
  EXPECT_EQ(testing::rowText(screen.picture(), 25, 1, 5, 15), "footx");
  EXPECT_EQ(testing::rowText(screen.picture(), 22, 1, 4, 15), "last");
  EXPECT_EQ(screen.cursorRow(), 24);
}

TEST(LocateCursor, RoundsAndIgnoresPlacesOffTheGrid) {
  Screen screen;
  screen.locateCursor(15, 2.5f);
  EXPECT_EQ(screen.cursorColumn(), 2);
  screen.locateCursor(15, 3.5f);
  EXPECT_EQ(screen.cursorColumn(), 4);
  // One bad coordinate rejects the whole move: with (5, 0) the row is valid, yet it stays 15.
  // Column 81 is refused here although printing can leave the cursor there.
  for (auto [row, column] : {std::pair{0.f, 5.f},
                             {26.f, 5.f},
                             {5.f, 0.f},
                             {5.f, 81.f},
                             {std::nanf(""), 5.f},
                             {5.f, -1e30f}}) {
    screen.locateCursor(row, column);
    EXPECT_EQ(screen.cursorRow(), 15);
    EXPECT_EQ(screen.cursorColumn(), 4);
  }
}

TEST(ScreenModes, GraphicsModeResetsEverything) {
  Screen screen;
  screen.setTextColour(3);
  screen.locateCursor(7, 7);
  screen.printText("z");
  screen.clearScreen();
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_TRUE(litPixels(screen.picture()).empty());
  // Clearing has already sent the cursor home, so it is moved away again to show that setting the
  // graphics mode does so too.
  screen.locateCursor(7, 7);
  screen.setGraphicsMode();
  EXPECT_EQ(screen.textColour(), 15);
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(CallLog, RecordsCallsInOrder) {
  Screen screen;
  std::vector<ScreenCall> log;
  screen.logCallsTo(&log);
  screen.drawCircle(3, 100, 13, 0);
  screen.printNumber(5);
  // A null log ends the logging, so the point below is not recorded and the count stays at two.
  // The number is logged once by its value, with no extra entry for the text it prints.
  screen.logCallsTo(nullptr);
  screen.plotPoint(1, 1, 1);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], (ScreenCall{ScreenOp::circle, {3, 100, 13, 0}, ""}));
  EXPECT_EQ(log[1], (ScreenCall{ScreenOp::number, {5}, ""}));
}

}  // namespace
}  // namespace pelmorin
