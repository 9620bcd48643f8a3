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

// Keeps the distance between the given moment and the real time at start, so
// that midnight, month and year ends follow the real calendar.
class ShiftedClock final : public WallClock {
 public:
  explicit ShiftedClock(const LocalMoment& start) {
    std::tm local{};
    local.tm_year = start.year - 1900;
    local.tm_mon = start.month - 1;
    local.tm_mday = start.day;
    local.tm_hour = start.hour;
    local.tm_min = start.minute;
    local.tm_sec = start.second;
    local.tm_isdst = -1;
    const long long startNs =
        static_cast<long long>(mktime(&local)) * 1'000'000'000LL + start.hundredths * 10'000'000LL;
    const timespec real = realNow();
    offsetNs_ = startNs - (static_cast<long long>(real.tv_sec) * 1'000'000'000LL + real.tv_nsec);
  }
  LocalMoment now() override {
    const timespec real = realNow();
    const long long ns =
        static_cast<long long>(real.tv_sec) * 1'000'000'000LL + real.tv_nsec + offsetNs_;
    timespec shifted{};
    shifted.tv_sec = static_cast<time_t>(ns / 1'000'000'000LL);
    shifted.tv_nsec = static_cast<long>(ns % 1'000'000'000LL);
    if (shifted.tv_nsec < 0) {
      shifted.tv_nsec += 1'000'000'000L;
      --shifted.tv_sec;
    }
    return fromTimespec(shifted);
  }

 private:
  long long offsetNs_ = 0;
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
