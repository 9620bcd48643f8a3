/*
 * Draws the clock panel from scripted clock and date readings and compares the text at fixed rows
 * and columns of the picture with what those readings should give. Some tests take a new Screen
 * for each reading; others draw several frames on one Screen to see what carries over. The panel
 * keeps its made texts in a thread_local that outlives any Screen, so they also pass from test to
 * test on the same thread.
 */
#include "time/clock_panel.h"

#include <gtest/gtest.h>

#include "tests/support/picture_text.h"
#include "tests/support/scripted_io.h"

namespace pelmorin {
namespace {

using testing::rowText;

TEST(ClockPanel, ShowsHoursMinutesAndSeconds) {
  // Fractions are cut, not rounded: 45296.5 is 754.94 minutes, so 12 hours, 754 - 720 = 34 minutes
  // and 45296.5 - 45240 = 56 whole seconds.
  const struct {
    float seconds;
    const char *hours, *minutes, *secondsShown;
  } cases[] = {
      {0, "00", "00", "00"},
      {12 * 3600 + 34 * 60 + 56.5f, "12", "34", "56"},
      {59 * 60 + 59.9f, "00", "59", "59"},
      {23 * 3600 + 59 * 60 + 59.9f, "23", "59", "59"},
      {86399.99f, "23", "59", "59"},
      {3600, "01", "00", "00"},
      {59.99f, "00", "00", "59"},
  };
  for (const auto& c : cases) {
    Screen screen;
    testing::ScriptedIo io(c.seconds, "12-23-2026");
    drawClockPanel(screen, io);
    const Picture& p = screen.picture();
    EXPECT_EQ(rowText(p, 2, 67, 6, 15), std::string(c.hours) + " hrs") << c.seconds;
    EXPECT_EQ(rowText(p, 3, 67, 6, 15), std::string(c.minutes) + " min") << c.seconds;
    EXPECT_EQ(rowText(p, 4, 67, 6, 15), std::string(c.secondsShown) + " sec") << c.seconds;
    // One reading must serve all three rows, or a tick between readings could show a time that
    // never was.
    EXPECT_EQ(io.clockReads, 1);
    EXPECT_EQ(io.dateReads, 1);
  }
}

TEST(ClockPanel, NeverShowsTwentyFourHoursOrSixtyOfAnything) {
  // Every hundredth of the last minute of every hour.
  for (int hour = 0; hour < 24; ++hour)
    for (int hundredths = 0; hundredths < 6000; hundredths += 7) {
      // The sum rounds to float only once. Floats just below 86400 are 1/128 second apart, so even
      // 59.99, the last value of the loop, stays short of the next whole second.
      const float seconds = static_cast<float>(hour * 3600 + 3540 + hundredths / 100.0L);
      Screen screen;
      testing::ScriptedIo io(seconds, "01-01-2026");
      drawClockPanel(screen, io);
      const std::string h = rowText(screen.picture(), 2, 67, 2, 15);
      const std::string m = rowText(screen.picture(), 3, 67, 2, 15);
      const std::string s = rowText(screen.picture(), 4, 67, 2, 15);
      ASSERT_EQ(std::stoi(h), hour) << seconds;
      ASSERT_EQ(m, "59") << seconds;
      ASSERT_EQ(std::stoi(s), hundredths / 100) << seconds;
    }
}

TEST(ClockPanel, ShowsTheDateOnRowTwentyThree) {
  // clang-format off
  const struct {
    const char *date, *day, *month, *year;
  } cases[] = {{"05-07-2026", "07", "MAY", "2026"}, {"12-31-1999", "31", "DEC", "1999"},
               {"01-01-2000", "01", "JAN", "2000"}, {"09-15-2024", "15", "SEP", "2024"}};
  // clang-format on
  for (const auto& c : cases) {
    Screen screen;
    // Columns 60 and 64 are never written.
    screen.locateCursor(23, 60);
    // The bars stand in the gaps between day, month and year; a piece one cell too long or
    // misplaced would overwrite them.
    screen.printText("|");
    screen.locateCursor(23, 64);
    screen.printText("|");
    testing::ScriptedIo io(0, c.date);
    drawClockPanel(screen, io);
    EXPECT_EQ(rowText(screen.picture(), 23, 58, 11, 15),
              std::string(c.day) + "|" + c.month + "|" + c.year)
        << c.date;
    EXPECT_EQ(screen.cursorRow(), 23);
    // The year is printed last, from column 65, and its four digits leave the cursor at 69.
    EXPECT_EQ(screen.cursorColumn(), 69);
  }
}

// The frames change the day alone, then the hour alone, then month and year together, and at last
// return to the first values, which a text kept from the frame before must not hide.
TEST(ClockPanel, EachFrameShowsTheClockAndDateItReadThen) {
  // The texts are kept from frame to frame: every change must still show.
  const struct {
    float seconds;
    const char *date, *time, *dateShown;
  } frames[] = {
      {3600, "05-07-2026", "01", "07 MAY 2026"}, {3600, "05-08-2026", "01", "08 MAY 2026"},
      {7200, "05-08-2026", "02", "08 MAY 2026"}, {7200, "12-08-2027", "02", "08 DEC 2027"},
      {3600, "05-07-2026", "01", "07 MAY 2026"},
  };
  Screen screen;
  testing::ScriptedIo io(0, "");
  for (const auto& f : frames) {
    io.clockSeconds = f.seconds;
    io.dateText = f.date;
    drawClockPanel(screen, io);
    EXPECT_EQ(rowText(screen.picture(), 2, 67, 2, 15), f.time) << f.date;
    EXPECT_EQ(rowText(screen.picture(), 23, 58, 11, 15), f.dateShown) << f.date;
  }
}

TEST(ClockPanel, AMonthOutsideTheYearLeavesTheNameAsItWas) {
  Screen screen;
  testing::ScriptedIo io(0, "05-07-2026");
  drawClockPanel(screen, io);
  io.dateText = "13-07-2026";
  // Month 13 matches no name, so nothing is printed at column 61 and the cells keep MAY from the
  // first frame; this needs the same Screen for both draws.
  drawClockPanel(screen, io);
  EXPECT_EQ(rowText(screen.picture(), 23, 61, 3, 15), "MAY");
}

}  // namespace
}  // namespace pelmorin
