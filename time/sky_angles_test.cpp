/*
 * Checks the start-up angles from a scripted clock and date. computeStartAngles splits the date
 * text, has lookUpCalendar fill in the year length and the days before the month, then derives the
 * sun angle, the edge angle and the cell offset. computeLocalAngle is a separate step that needs
 * the edge angle first. The sun and clock angles are floored to whole degrees before they are
 * added, so the expected sums are exact.
 */
#include "time/sky_angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tests/support/scripted_io.h"

namespace pelmorin {
namespace {

// The read counts are checked here, so every test that starts this way also holds the code to one
// reading of each.
ChartState startAt(float clockSeconds, const char* dateText) {
  testing::ScriptedIo io(clockSeconds, dateText);
  ChartState state;
  computeStartAngles(state, io);
  EXPECT_EQ(io.clockReads, 1);
  EXPECT_EQ(io.dateReads, 1);
  return state;
}

// For 03-22-2025, (22 + 59) * 360 + 3759.84 over 365 is 90.19, floored to 90, and less 90 gives 0.
// The sun angle is not wrapped, so 12-31 reaches 280.
TEST(SunAngle, FollowsTheDayOfTheYear) {
  // clang-format off
  const struct {
    const char* date;
    float daysBeforeMonth, daysInYear, sunAngle;
  } cases[] = {
      {"01-01-2025", 0, 365, -79},   {"01-01-2024", 0, 366, -79},
      {"03-21-2025", 59, 365, -1},   {"03-22-2025", 59, 365, 0},
      {"03-21-2024", 60, 366, -1},   {"03-22-2024", 60, 366, 0},
      {"06-21-2025", 151, 365, 89},  {"06-21-2024", 152, 366, 90},
      {"10-01-2025", 273, 365, 190}, {"10-01-2024", 274, 366, 190},
      {"12-21-2025", 334, 365, 270}, {"12-31-2025", 334, 365, 280},
      {"12-31-2024", 335, 366, 280}, {"11-10-2025", 304, 365, 229},
      // Every year divisible by four is a leap year, centuries included.
      {"03-01-2100", 60, 366, -20},  {"03-01-2000", 60, 366, -20},
      {"03-01-1900", 60, 366, -20},  {"03-01-2023", 59, 365, -21},
  };
  // clang-format on
  for (const auto& c : cases) {
    const ChartState s = startAt(0, c.date);
    EXPECT_EQ(s.daysBeforeMonth, c.daysBeforeMonth) << c.date;
    EXPECT_EQ(s.daysInYear, c.daysInYear) << c.date;
    EXPECT_EQ(s.sunAngle, c.sunAngle) << c.date;
  }
}

TEST(SunAngle, DateFieldsComeFromTheDateText) {
  const ChartState s = startAt(0, "05-07-2026");
  EXPECT_EQ(s.yearText, "2026");
  EXPECT_EQ(s.monthDayText, "05-07");
  EXPECT_EQ(s.monthText, "05");
  EXPECT_EQ(s.dayText, "07");
  EXPECT_EQ(s.monthNumber, 5);
  EXPECT_EQ(s.dayNumber, 7);
  EXPECT_EQ(s.yearNumber, 2026);
}

TEST(SunAngle, FirstOfJanuaryAngles) {
  EXPECT_NEAR(startAt(0, "01-01-2025").dayOfYearAngle, 11.287, 0.001);
  EXPECT_NEAR(startAt(0, "01-01-2024").dayOfYearAngle, 11.256, 0.001);
}

TEST(SunAngle, AgreesWithDoublePrecisionOnEveryDay) {
  // The whole part must not depend on how precisely the angle is evaluated.
  const int monthLengths[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int year : {2025, 2024}) {
    int before = 0;
    for (int month = 1; month <= 12; ++month) {
      // The table gives February 29 days; the comparison counts as 1 and takes one off in a common
      // year.
      const int days = monthLengths[month - 1] - (month == 2 && year % 4 != 0);
      for (int day = 1; day <= days; ++day) {
        char text[32];
        std::snprintf(text, sizeof text, "%02d-%02d-%04d", month, day, year);
        const double exact = ((day + before) * 360.0 + 3759.84) / (year % 4 == 0 ? 366 : 365);
        EXPECT_EQ(startAt(0, text).sunAngle, std::floor(exact) - 90) << text;
      }
      // Added once the month's days are done, so the sum stays the days before the month, counted
      // independently of the tables being tested.
      before += days;
    }
  }
}

// Midnight on 01-01-2025 gives 0 - 180 - 79 + 40 = -219, wrapped to 141. A sum of 0 becomes 360
// while 360 stays. One turn is enough, as the sums for a day's clock and a real date run from -219
// to 499.
TEST(EdgeAngle, WrapsIntoOneTo360) {
  // clang-format off
  const struct {
    float clockSeconds;
    const char* date;
    float edgeAngle, cellOffset, localAngle;
  } cases[] = {
      {0, "01-01-2025", 141, 1, 101},               // -219 wrapped
      {86399.99f, "12-31-2025", 139, 9, 99},        // 499 wrapped
      {43200, "05-20-2025", 98, 8, 58},             // noon, sun 58
      {43200, "03-22-2025", 40, 0, 360},            // noon, sun 0
      {43200 + 240, "03-22-2025", 41, 1, 1},        // one degree later
      {43200 - 240, "03-22-2025", 39, 9, 359},      // one degree earlier
      {43200 - 240 * 40, "03-22-2025", 360, 0, 320},  // 0 before the wrap
      {240 * 220, "12-31-2025", 360, 0, 320},        // 360 stays
      {43200 + 239.99f, "03-22-2025", 40, 0, 360},  // only whole degrees count
  };
  // clang-format on
  for (const auto& c : cases) {
    ChartState s = startAt(c.clockSeconds, c.date);
    computeLocalAngle(s);
    EXPECT_EQ(s.edgeAngle, c.edgeAngle) << c.clockSeconds << " " << c.date;
    EXPECT_EQ(s.cellOffset, c.cellOffset) << c.clockSeconds << " " << c.date;
    EXPECT_EQ(s.localAngle, c.localAngle) << c.clockSeconds << " " << c.date;
  }
}

TEST(LookUpCalendar, MonthOutsideTheYearKeepsDaysBefore) {
  ChartState s;
  s.yearText = "2025";
  s.monthNumber = 13;
  lookUpCalendar(s);
  EXPECT_EQ(s.daysBeforeMonth, 0);
  EXPECT_EQ(s.daysInYear, 365);
  // Month 12 sets 334 first, so the month 0 that follows shows an earlier value being kept, not
  // just a starting 0.
  s.monthNumber = 12;
  lookUpCalendar(s);
  s.monthNumber = 0;
  lookUpCalendar(s);
  EXPECT_EQ(s.daysBeforeMonth, 334);
}

// An edge of 40 gives 0, which wraps to 360; 39 gives -1 and so 359.
TEST(LocalAngle, IsFortyBelowTheEdgeWrapped) {
  const struct {
    float edge, local;
  } cases[] = {{40, 360}, {41, 1}, {39, 359}, {1, 321}, {360, 320}, {98, 58}};
  for (const auto& c : cases) {
    ChartState s;
    s.edgeAngle = c.edge;
    computeLocalAngle(s);
    EXPECT_EQ(s.localAngle, c.local) << c.edge;
  }
}

}  // namespace
}  // namespace pelmorin
