#include "platform/wall_clock.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace pelmorin {
namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int month, int year) {
  static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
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
  text.remove_prefix(static_cast<std::size_t>(width));
  return true;
}

bool readChar(std::string_view& text, char expected) {
  if (text.empty() || text.front() != expected) return false;
  text.remove_prefix(1);
  return true;
}

LocalMoment fromTimespec(const timespec& ts) {
  std::tm local{};
  const time_t seconds = ts.tv_sec;
  localtime_r(&seconds, &local);
  LocalMoment m;
  m.year = local.tm_year + 1900;
  m.month = local.tm_mon + 1;
  m.day = local.tm_mday;
  m.hour = local.tm_hour;
  m.minute = local.tm_min;
  m.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second stays in its minute
  m.hundredths = static_cast<int>(ts.tv_nsec / 10'000'000);
  return m;
}

timespec realNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts;
}

class SystemClock final : public WallClock {
 public:
  LocalMoment now() override { return fromTimespec(realNow()); }
};

// Seconds and nanoseconds apart: a count of nanoseconds alone would overflow
// outside the years 1678 to 2262, and any year of the calendar may be asked.
struct Instant {
  long long seconds = 0;
  long nanos = 0;  // 0 to 999,999,999
};

constexpr long nanosPerSecond = 1'000'000'000L;

Instant operator+(Instant a, Instant b) {
  Instant sum{a.seconds + b.seconds, a.nanos + b.nanos};
  if (sum.nanos >= nanosPerSecond) sum.nanos -= nanosPerSecond, ++sum.seconds;
  return sum;
}

Instant operator-(Instant a, Instant b) {
  Instant difference{a.seconds - b.seconds, a.nanos - b.nanos};
  if (difference.nanos < 0) difference.nanos += nanosPerSecond, --difference.seconds;
  return difference;
}

Instant instantOf(const timespec& ts) { return {ts.tv_sec, ts.tv_nsec}; }

std::tm localFields(const LocalMoment& m) {
  std::tm local{};
  local.tm_year = m.year - 1900;
  local.tm_mon = m.month - 1;
  local.tm_mday = m.day;
  local.tm_hour = m.hour;
  local.tm_min = m.minute;
  local.tm_sec = m.second;
  local.tm_isdst = -1;
  return local;
}

long long wallSeconds(const std::tm& t);
std::tm localAt(long long seconds);

// The instant the local clocks show `m`; in the hour that repeats when
// summer time ends, its first time (mktime's own choice differs between
// libraries and zones).
long long firstInstantOf(const LocalMoment& m) {
  std::tm asked = localFields(m);
  const long long wanted = wallSeconds(asked);
  std::optional<long long> first;
  for (const int summer : {1, 0}) {
    std::tm fields = localFields(m);
    fields.tm_isdst = summer;
    const long long instant = mktime(&fields);
    if (wallSeconds(localAt(instant)) == wanted && (!first || instant < *first)) first = instant;
  }
  return first ? *first : static_cast<long long>(mktime(&asked));
}

// Keeps the distance between the given moment and the real time at start, so
// that midnight, month and year ends follow the real calendar.
class ShiftedClock final : public WallClock {
 public:
  explicit ShiftedClock(const LocalMoment& start) {
    const Instant startInstant{firstInstantOf(start), start.hundredths * 10'000'000L};
    offset_ = startInstant - instantOf(realNow());
  }
  LocalMoment now() override {
    const Instant shifted = instantOf(realNow()) + offset_;
    return fromTimespec({static_cast<time_t>(shifted.seconds), shifted.nanos});
  }

 private:
  Instant offset_;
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
  if (m.year < 1 || m.month < 1 || m.month > 12) return std::nullopt;
  if (m.day < 1 || m.day > daysInMonth(m.month, m.year)) return std::nullopt;
  if (m.hour > 23 || m.minute > 59 || m.second > 59) return std::nullopt;
  return m;
}

namespace {

// Seconds of the wall clock from a fixed day, for comparing local moments.
long long wallSeconds(const std::tm& t) {
  // Days from the civil date (H. Hinnant's algorithm), proleptic Gregorian.
  const long long y = t.tm_year + 1900LL - (t.tm_mon < 2 ? 1 : 0);
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yearOfEra = y - era * 400;
  const long long month = t.tm_mon + 1;
  const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + t.tm_mday - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const long long days = era * 146097 + dayOfEra;
  return ((days * 24 + t.tm_hour) * 60 + t.tm_min) * 60 + t.tm_sec;
}

std::tm localAt(long long seconds) {
  const time_t t = static_cast<time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

LocalMoment momentOf(const std::tm& t) {
  return {t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, 0};
}

}  // namespace

std::optional<ClockJump> skippedBy(const LocalMoment& m) {
  std::tm asked = localFields(m);
  const long long wanted = wallSeconds(asked);
  const long long instant = mktime(&asked);
  if (wallSeconds(localAt(instant)) == wanted) return std::nullopt;
  // The first instant whose wall clock is past the asked moment: the jump
  // lies within a day or two of where mktime carried the moment.
  long long low = instant - 2 * 86400, high = instant + 2 * 86400;
  while (high - low > 1) {
    const long long middle = low + (high - low) / 2;
    (wallSeconds(localAt(middle)) > wanted ? high : low) = middle;
  }
  return ClockJump{momentOf(localAt(high - 1)), momentOf(localAt(high))};
}

float secondsSinceMidnight(const LocalMoment& m) {
  const long double seconds = (static_cast<long double>(m.hour) * 60 + m.minute) * 60 + m.second +
                              static_cast<long double>(m.hundredths) / 100;
  return static_cast<float>(seconds);
}

std::string dateText(const LocalMoment& m) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", m.month % 100, m.day % 100, m.year % 10000);
  return text;
}

std::unique_ptr<WallClock> openSystemClock() { return std::make_unique<SystemClock>(); }

std::unique_ptr<WallClock> openClockStartingAt(const LocalMoment& start) {
  return std::make_unique<ShiftedClock>(start);
}

std::unique_ptr<WallClock> openFrozenClock(const LocalMoment& moment) {
  return std::make_unique<FrozenClock>(moment);
}

}  // namespace pelmorin
