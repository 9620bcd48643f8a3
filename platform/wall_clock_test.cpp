#include "platform/wall_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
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

TEST(ClockService, DateTextKeepsTwoFourAndTwoDigits) {
  const struct {
    int month, day, year;
    const char* text;
  } cases[] = {
      {1, 1, 1, "01-01-0001"},      {10, 9, 10, "10-09-0010"},   {2, 29, 2000, "02-29-2000"},
      {12, 31, 9999, "12-31-9999"}, {7, 4, 12026, "07-04-2026"},  // the last four digits
      {1, 1, -5, "01-01--005"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dateText({c.month, c.day, c.year, 0, 0, 0, 0}), c.text) << c.text;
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

// Sets the time zone for as long as it lives.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    const char* saved = std::getenv("TZ");
    saved_ = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// Any year the option takes runs on from the moment given, as it stands
// still there when frozen, in zones with and without a history of changes.
TEST(Clocks, AGivenMomentRunsOnInEveryYear) {
  for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York"}) {
    TimeZone inZone(zone);
    for (const int year : {1, 1000, 1677, 1678, 2039, 2100, 2261, 2262, 2263, 5000, 9999}) {
      const LocalMoment start{7, 1, year, 12, 30, 15, 25};
      const LocalMoment frozen = openFrozenClock(start)->now();
      const LocalMoment running = openClockStartingAt(start)->now();
      EXPECT_EQ(dateText(running), dateText(frozen)) << zone << " " << year;
      EXPECT_NEAR(secondsSinceMidnight(running), secondsSinceMidnight(frozen), 1)
          << zone << " " << year;
    }
  }
}

// The four-digit year counts on from 9999 to 0000, and 2262 past where a
// count of nanoseconds would have ended.
TEST(Clocks, FarYearEndsRunOn) {
  TimeZone utc("UTC");
  const struct {
    LocalMoment start;
    const char* dateAfter;
  } cases[] = {{{4, 11, 2262, 23, 59, 59, 95}, "04-12-2262"},
               {{12, 31, 1677, 23, 59, 59, 95}, "01-01-1678"}};
  for (const auto& c : cases) {
    auto clock = openClockStartingAt(c.start);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const LocalMoment later = clock->now();
    EXPECT_EQ(dateText(later), c.dateAfter);
    EXPECT_LT(secondsSinceMidnight(later), 5) << c.dateAfter;
  }
}

TEST(Clocks, MomentsInsideAGapOfTheZoneAreFound) {
  const struct {
    const char* zone;
    LocalMoment moment;
    bool skipped;
    const char* before;  // dateText and hour:minute of the jump's two sides
    int beforeHour, afterHour;
  } cases[] = {
      {"Europe/Berlin", {3, 29, 2026, 2, 30, 0, 0}, true, "03-29-2026", 1, 3},
      {"America/New_York", {3, 8, 2026, 2, 30, 0, 0}, true, "03-08-2026", 1, 3},
      {"America/New_York", {3, 8, 2026, 3, 0, 0, 0}, false, "", 0, 0},
      {"America/New_York", {11, 1, 2026, 1, 30, 0, 0}, false, "", 0, 0},  // twice, not never
      {"UTC", {3, 29, 2026, 2, 30, 0, 0}, false, "", 0, 0},
  };
  for (const auto& c : cases) {
    TimeZone inZone(c.zone);
    const auto jump = skippedBy(c.moment);
    ASSERT_EQ(jump.has_value(), c.skipped) << c.zone;
    if (!jump) continue;
    EXPECT_EQ(dateText(jump->before), c.before);
    EXPECT_EQ(jump->before.hour, c.beforeHour);
    EXPECT_EQ(jump->before.minute, 59);
    EXPECT_EQ(jump->before.second, 59);
    EXPECT_EQ(jump->after.hour, c.afterHour);
    EXPECT_EQ(jump->after.minute, 0);
  }
}

// Started at the end of the hour that repeats, the clock runs into that
// hour's second time, not on past it.
TEST(Clocks, TheRepeatedHourIsTakenAtItsFirstTime) {
  const struct {
    const char* zone;
    LocalMoment lastOfTheHour;
    int hourAfter;
  } cases[] = {
      {"Europe/Berlin", {10, 25, 2026, 2, 59, 59, 95}, 2},
      {"America/New_York", {11, 1, 2026, 1, 59, 59, 95}, 1},
      {"Europe/Berlin", {10, 25, 2026, 3, 59, 59, 95}, 4},  // after it: once only
  };
  for (const auto& c : cases) {
    TimeZone inZone(c.zone);
    auto clock = openClockStartingAt(c.lastOfTheHour);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const LocalMoment later = clock->now();
    EXPECT_EQ(dateText(later), dateText(c.lastOfTheHour)) << c.zone;
    EXPECT_EQ(later.hour, c.hourAfter) << c.zone;
    EXPECT_EQ(later.minute, 0) << c.zone;
  }
}

// Past January 2038, where a 32-bit time_t ends, every moment still exists.
TEST(Clocks, MomentsPastThe32BitEndExist) {
  for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York"}) {
    TimeZone inZone(zone);
    for (const int year : {2038, 2039, 2100, 9999}) {
      EXPECT_FALSE(skippedBy({6, 21, year, 9, 30, 0, 0})) << zone << " " << year;
      EXPECT_EQ(dateText(openFrozenClock({6, 21, year, 9, 30, 0, 0})->now()),
                "06-21-" + std::to_string(year));
    }
  }
}

TEST(Clocks, AGivenMomentRunsOnThroughTheYearsEnd) {
  // In a fixed zone without summer time, so that the test means the same anywhere.
  TimeZone utc("UTC");
  auto clock = openClockStartingAt({12, 31, 2026, 23, 59, 59, 90});
  const auto start = clock->now();
  EXPECT_EQ(dateText(start), "12-31-2026");
  EXPECT_GE(secondsSinceMidnight(start), 86399.89f);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  const auto later = clock->now();
  EXPECT_EQ(dateText(later), "01-01-2027");
  EXPECT_EQ(later.hour, 0);
  EXPECT_LT(secondsSinceMidnight(later), 5);
}

// Year 10000 has no four digits: the clock stops at the last moment of 9999
// instead of reading 01-01-0000.
TEST(Clocks, AGivenMomentStopsAtTheLastMomentOfYear9999) {
  TimeZone utc("UTC");
  auto clock = openClockStartingAt({12, 31, 9999, 23, 59, 59, 50});
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  for (int reading = 0; reading < 2; ++reading) {
    const auto later = clock->now();
    EXPECT_EQ(dateText(later), "12-31-9999");
    EXPECT_EQ(later.hour * 10000 + later.minute * 100 + later.second, 235959);
    EXPECT_EQ(later.hundredths, 99);
  }
}

TEST(Clocks, SystemClockAgreesWithTheLocalTime) {
  auto clock = openSystemClock();
  // Read between two readings of the same second, so that no second (and
  // no month's end) falls between what is compared.
  const auto seconds = [] {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
  };
  std::time_t before, after;
  LocalMoment m;
  do {
    before = seconds();
    m = clock->now();
    after = seconds();
  } while (before != after);
  std::tm local{};
  localtime_r(&before, &local);
  EXPECT_EQ(m.year, local.tm_year + 1900);
  EXPECT_EQ(m.month, local.tm_mon + 1);
  EXPECT_EQ(m.day, local.tm_mday);
  EXPECT_EQ(m.hour, local.tm_hour);
  EXPECT_EQ(m.minute, local.tm_min);
  EXPECT_EQ(m.second, local.tm_sec > 59 ? 59 : local.tm_sec);
}

}  // namespace
}  // namespace pelmorin
