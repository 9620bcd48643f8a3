#include "platform/wall_clock.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/numbers.h"

namespace pelmorin {
namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int month, int year) {
  static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month indexes the table, so it must already be 1 to 12.
  return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

// Reads exactly `width` digits.
bool readDigits(std::string_view& text, int width, int& value) {
  if (text.size() < static_cast<std::size_t>(width)) return false;
  value = 0;
  for (int i = 0; i < width; ++i) {
    const char ch = text[static_cast<std::size_t>(i)];
    if (ch < '0' || ch > '9') return false;
    value = value * 10 + (ch - '0');
  }
  // Text is consumed only on a full match, but value may hold a partial number after a failure.
  text.remove_prefix(static_cast<std::size_t>(width));
  return true;
}

bool readChar(std::string_view& text, char expected) {
  if (text.empty() || text.front() != expected) return false;
  text.remove_prefix(1);
  return true;
}

std::tm localFields(const LocalMoment& m) {
  std::tm local{};
  local.tm_year = m.year - 1900;
  local.tm_mon = m.month - 1;
  local.tm_mday = m.day;
  local.tm_hour = m.hour;
  local.tm_min = m.minute;
  local.tm_sec = m.second;
  // Leaves the choice of summer or standard time to mktime; secondShowing overrides it to try
  // each.
  local.tm_isdst = -1;
  return local;
}

class LibraryTimeZone final : public LocalTimeZone {
 public:
  Instant now() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return {ts.tv_sec, ts.tv_nsec};
  }
  LocalMoment wallClockAt(long long seconds) override {
    std::tm local{};
    const time_t t = static_cast<time_t>(seconds);
    localtime_r(&t, &local);
    LocalMoment m;
    m.year = local.tm_year + 1900;
    m.month = local.tm_mon + 1;
    m.day = local.tm_mday;
    m.hour = local.tm_hour;
    m.minute = local.tm_min;
    m.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second stays in its minute
    return m;
  }
  // In the hour that repeats, its first time: mktime's own choice differs
  // between libraries and zones.
  long long secondShowing(const LocalMoment& m) override {
    std::optional<long long> first;
    // A wrong guess about summer time makes mktime land on another wall-clock reading, which the
    // comparison rejects. In a repeated hour both guesses match and the smaller instant wins:
    // 02:30 in Berlin on 25 October 2026 is 00:30 UTC or 01:30 UTC, and 00:30 is kept.
    for (const int summer : {1, 0}) {
      std::tm fields = localFields(m);
      fields.tm_isdst = summer;
      const long long instant = mktime(&fields);
      if (sameWallClock(wallClockAt(instant), m) && (!first || instant < *first)) first = instant;
    }
    if (first) return *first;
    // Neither guess read back, as in a skipped hour. The fields are built afresh because mktime
    // rewrites those it is given.
    std::tm asked = localFields(m);
    return static_cast<long long>(mktime(&asked));
  }

 private:
  static bool sameWallClock(const LocalMoment& a, const LocalMoment& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
  }
};

// Not owned; null means the C library's zone.
LocalTimeZone* zoneInUse = nullptr;

// The last moment the panel's four-digit year can show: the clock stops
// there rather than read year 0 (10000 cut to four digits).
constexpr LocalMoment lastShownMoment{12, 31, 9999, 23, 59, 59, 99};

// The wall clock at an instant. Frames read it many times a second and its
// fields change once a second, so the zone is asked only when the second
// (or the zone in use) is a new one.
class LocalReading {
 public:
  LocalMoment at(const Instant& t) {
    LocalTimeZone& zone = localTimeZone();
    if (&zone != zone_ || t.seconds != seconds_) {
      moment_ = zone.wallClockAt(t.seconds);
      zone_ = &zone;
      seconds_ = t.seconds;
    }
    if (moment_.year > lastShownMoment.year) return lastShownMoment;
    LocalMoment m = moment_;
    m.hundredths = static_cast<int>(t.nanos / 10'000'000);
    return m;
  }

 private:
  LocalTimeZone* zone_ = nullptr;
  long long seconds_ = 0;
  LocalMoment moment_;
};

class SystemClock final : public WallClock {
 public:
  LocalMoment now() override { return local_.at(localTimeZone().now()); }

 private:
  LocalReading local_;
};

// Seconds and nanoseconds apart: a count of nanoseconds alone would overflow
// outside the years 1678 to 2262, and any year of the calendar may be asked.
constexpr long nanosPerSecond = 1'000'000'000L;

Instant operator+(Instant a, Instant b) {
  Instant sum{a.seconds + b.seconds, a.nanos + b.nanos};
  // Two nanosecond parts below a second sum to less than two, so one carry is enough.
  if (sum.nanos >= nanosPerSecond) sum.nanos -= nanosPerSecond, ++sum.seconds;
  return sum;
}

Instant operator-(Instant a, Instant b) {
  Instant difference{a.seconds - b.seconds, a.nanos - b.nanos};
  // Borrows a second to keep nanos from going negative: 5.2 s minus 3.7 s is first 2 s and
  // -500,000,000 ns, then 1 s and 500,000,000 ns.
  if (difference.nanos < 0) difference.nanos += nanosPerSecond, --difference.seconds;
  return difference;
}

// Keeps the distance between the given moment and the real time at start, so
// that midnight, month and year ends follow the real calendar.
class ShiftedClock final : public WallClock {
 public:
  explicit ShiftedClock(const LocalMoment& start) {
    const Instant startInstant{localTimeZone().secondShowing(start),
                               start.hundredths * 10'000'000L};
    offset_ = startInstant - localTimeZone().now();
  }
  LocalMoment now() override { return local_.at(localTimeZone().now() + offset_); }

 private:
  Instant offset_;
  LocalReading local_;
};

class FrozenClock final : public WallClock {
 public:
  explicit FrozenClock(const LocalMoment& moment) : moment_(moment) {}
  LocalMoment now() override { return moment_; }

 private:
  LocalMoment moment_;
};

}  // namespace

std::optional<LocalMoment> parseMoment(std::string_view text) {
  LocalMoment m;
  // Each reader removes what it matched, so the order of these calls is the format itself.
  if (!readDigits(text, 2, m.month) || !readChar(text, '-') || !readDigits(text, 2, m.day) ||
      !readChar(text, '-') || !readDigits(text, 4, m.year))
    return std::nullopt;
  if (!text.empty()) {
    if (!readChar(text, ' ') || !readDigits(text, 2, m.hour) || !readChar(text, ':') ||
        !readDigits(text, 2, m.minute) || !readChar(text, ':') || !readDigits(text, 2, m.second))
      return std::nullopt;
    if (!text.empty() && (!readChar(text, '.') || !readDigits(text, 2, m.hundredths)))
      return std::nullopt;
    if (!text.empty()) return std::nullopt;
  }
  // The month is checked before daysInMonth uses it as an index.
  if (m.year < 1 || m.month < 1 || m.month > 12) return std::nullopt;
  if (m.day < 1 || m.day > daysInMonth(m.month, m.year)) return std::nullopt;
  if (m.hour > 23 || m.minute > 59 || m.second > 59) return std::nullopt;
  return m;
}

namespace {

// Seconds of the wall clock from a fixed day, for comparing local moments.
long long wallSeconds(const LocalMoment& t) {
  // Days from the civil date (H. Hinnant's algorithm), proleptic Gregorian.
  const long long y = t.year - (t.month <= 2 ? 1 : 0);
  // Division truncates toward zero, so 399 is taken off a negative year to round down to its
  // 400-year block.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yearOfEra = y - era * 400;
  const long long month = t.month;
  // Months count from March, which puts the leap day last in the year: 1 March gives day 0 and 1
  // April day 31.
  const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + t.day - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const long long days = era * 146097 + dayOfEra;
  return ((days * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
}

}  // namespace

LocalTimeZone& localTimeZone() {
  static LibraryTimeZone library;
  return zoneInUse ? *zoneInUse : library;
}

void replaceLocalTimeZone(LocalTimeZone& zone) { zoneInUse = &zone; }

std::optional<ClockJump> skippedBy(const LocalMoment& asked) {
  LocalTimeZone& zone = localTimeZone();
  LocalMoment m = asked;
  m.hundredths = 0;
  const long long wanted = wallSeconds(m);
  const long long instant = zone.secondShowing(m);
  // A moment that reads back unchanged exists, even if it occurs twice.
  if (wallSeconds(zone.wallClockAt(instant)) == wanted) return std::nullopt;
  // The first instant whose wall clock is past the asked moment: the jump
  // lies within a day or two of where the zone carried the moment.
  long long low = instant - 2 * 86400, high = instant + 2 * 86400;
  // Low stays at or before the asked reading and high past it, so when they are adjacent high is
  // the first second after the jump. For 02:30 in Berlin on 29 March 2026 the two sides read
  // 01:59:59 and 03:00:00.
  while (high - low > 1) {
    const long long middle = low + (high - low) / 2;
    (wallSeconds(zone.wallClockAt(middle)) > wanted ? high : low) = middle;
  }
  return ClockJump{zone.wallClockAt(high - 1), zone.wallClockAt(high)};
}

float secondsSinceMidnight(const LocalMoment& m) {
  const Real seconds = (static_cast<Real>(m.hour) * 60 + m.minute) * 60 + m.second +
                       static_cast<Real>(m.hundredths) / 100;
  return static_cast<float>(seconds);
}

std::string dateText(const LocalMoment& m) {
  const int month = m.month % 100, day = m.day % 100, year = m.year % 10000;
  if (month < 0 || day < 0 || year < 0) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", month, day, year);
    return text;
  }
  // Read every frame: spelt out directly rather than through the C library's
  // formatting.
  const auto digit = [](int value) { return static_cast<char>('0' + value % 10); };
  return {digit(month / 10),  digit(month),      '-',
          digit(day / 10),    digit(day),        '-',
          digit(year / 1000), digit(year / 100), digit(year / 10),
          digit(year)};
}

std::unique_ptr<WallClock> openSystemClock() { return std::make_unique<SystemClock>(); }

std::unique_ptr<WallClock> openClockStartingAt(const LocalMoment& start) {
  return std::make_unique<ShiftedClock>(start);
}

std::unique_ptr<WallClock> openFrozenClock(const LocalMoment& moment) {
  return std::make_unique<FrozenClock>(moment);
}

}  // namespace pelmorin
