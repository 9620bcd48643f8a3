#include "platform/wall_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace pelmorin {
namespace {

TEST(ParseMoment, AcceptsRealMomentsInItsThreeForms) {
  const struct {
    const char* text;
    int month, day, year, hour, minute, second, hundredths;
  } cases[] = {
      {"06-21-2026", 6, 21, 2026, 0, 0, 0, 0},
      {"12-31-1999 23:59:59", 12, 31, 1999, 23, 59, 59, 0},
      {"02-29-2024 00:00:00.99", 2, 29, 2024, 0, 0, 0, 99},
      {"02-29-2000 12:34:56.07", 2, 29, 2000, 12, 34, 56, 7},
  };
  for (const auto& c : cases) {
    const auto m = parseMoment(c.text);
    ASSERT_TRUE(m.has_value()) << c.text;
    EXPECT_EQ(m->month, c.month);
    EXPECT_EQ(m->day, c.day);
    EXPECT_EQ(m->year, c.year);
    EXPECT_EQ(m->hour, c.hour);
    EXPECT_EQ(m->minute, c.minute);
    EXPECT_EQ(m->second, c.second);
    EXPECT_EQ(m->hundredths, c.hundredths);
  }
}

TEST(ParseMoment, RefusesImpossibleOrMalformedMoments) {
  // clang-format off
  for (const char* text :
       {"13-01-2026", "00-10-2026", "02-30-2026", "02-29-2025", "02-29-2100", "04-31-2026",
        "01-00-2026", "01-01-0000", "01-01-2026 24:00:00", "01-01-2026 12:60:00",
        "01-01-2026 12:00:60", "01-01-2026 12:00", "01-01-2026 12:00:00.5", "01-01-2026 12:00:00.",
        "01-01-2026 12:00:00.123", "1-1-2026", "01/01/2026", "01-01-26", "01-01-2026T12:00:00",
        "01-01-2026  12:00:00", "ab-cd-efgh", "", "01-01-2026 ", "+1-01-2026"})
    // clang-format on
    EXPECT_FALSE(parseMoment(text).has_value()) << text;
}

TEST(ClockService, SecondsAndDateText) {
  LocalMoment m{12, 31, 2026, 23, 59, 59, 99};
  EXPECT_EQ(secondsSinceMidnight(m), 86399.99f);
  EXPECT_LT(secondsSinceMidnight(m), 86400);
  EXPECT_EQ(dateText(m), "12-31-2026");
  m = {5, 7, 987, 12, 34, 56, 50};
  EXPECT_EQ(secondsSinceMidnight(m), 45296.5f);
  EXPECT_EQ(dateText(m), "05-07-0987");
}

TEST(Clocks, FrozenStandsStill) {
  const LocalMoment moment{6, 21, 2026, 12, 0, 0, 0};
  auto clock = openFrozenClock(moment);
  const auto first = clock->now();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(dateText(clock->now()), "06-21-2026");
  EXPECT_EQ(secondsSinceMidnight(clock->now()), secondsSinceMidnight(first));
  EXPECT_EQ(secondsSinceMidnight(first), 43200);
}

TEST(Clocks, AGivenMomentRunsOnThroughTheYearsEnd) {
  // In a fixed zone without summer time, so that the test means the same anywhere.
  const char* saved = std::getenv("TZ");
  const std::string savedZone = saved ? saved : "";
  setenv("TZ", "UTC", 1);
  tzset();
  auto clock = openClockStartingAt({12, 31, 2026, 23, 59, 59, 90});
  const auto start = clock->now();
  EXPECT_EQ(dateText(start), "12-31-2026");
  EXPECT_GE(secondsSinceMidnight(start), 86399.89f);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  const auto later = clock->now();
  EXPECT_EQ(dateText(later), "01-01-2027");
  EXPECT_EQ(later.hour, 0);
  EXPECT_LT(secondsSinceMidnight(later), 5);
  if (saved) setenv("TZ", savedZone.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST(Clocks, SystemClockAgreesWithTheLocalTime) {
  auto clock = openSystemClock();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const auto m = clock->now();
  EXPECT_EQ(m.year, local.tm_year + 1900);
  EXPECT_EQ(m.month, local.tm_mon + 1);
  EXPECT_LT(secondsSinceMidnight(m), 86400);
}

}  // namespace
}  // namespace pelmorin
