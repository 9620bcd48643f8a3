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
