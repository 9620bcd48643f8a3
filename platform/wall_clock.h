// Where the chart's time of day and date come from: the system clock in the
// local time zone, or a given local moment that runs on or stands still.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pelmorin {

struct LocalMoment {
  int month = 1, day = 1, year = 2000;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// "MM-DD-YYYY", "MM-DD-YYYY HH:MM:SS" or "MM-DD-YYYY HH:MM:SS.hh", a real
// date of the Gregorian calendar and a time before 24:00:00; nullopt else.
std::optional<LocalMoment> parseMoment(std::string_view text);

// Where a local moment does not exist in the local time zone (the clocks
// skip it, as when summer time starts): the last second shown before the
// jump and the first after it.
struct ClockJump {
  LocalMoment before, after;
};
std::optional<ClockJump> skippedBy(const LocalMoment& moment);

// Seconds since midnight with hundredths, as the clock service reports them.
float secondsSinceMidnight(const LocalMoment& moment);
// "MM-DD-YYYY".
std::string dateText(const LocalMoment& moment);

// The real time and the local time zone, by seconds from 1970 (UTC) in 64
// bits whatever the width of the C library's time_t. The C library's zone
// unless replaced (a web page's is the browser's).
struct Instant {
  long long seconds = 0;
  long nanos = 0;  // 0 to 999,999,999
};

class LocalTimeZone {
 public:
  virtual ~LocalTimeZone() = default;
  virtual Instant now() = 0;
  // The wall clock at that second (hundredths 0).
  virtual LocalMoment wallClockAt(long long seconds) = 0;
  // A second at which the wall clock reads `moment`, hundredths aside:
  // where it does so twice (as summer time ends), the first; where it never
  // does, one near where it would.
  virtual long long secondShowing(const LocalMoment& moment) = 0;
};

LocalTimeZone& localTimeZone();
// Lasts for the program's life.
void replaceLocalTimeZone(LocalTimeZone& zone);

class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual LocalMoment now() = 0;
};

std::unique_ptr<WallClock> openSystemClock();
// Starts at `start` (local time) and runs on in real time from there; in the
// hour that repeats when summer time ends, from its first time.
std::unique_ptr<WallClock> openClockStartingAt(const LocalMoment& start);
// Always `moment`.
std::unique_ptr<WallClock> openFrozenClock(const LocalMoment& moment);

}  // namespace pelmorin
