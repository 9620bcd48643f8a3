// The page's dates and times against the native program's, in the time zone
// of TZ: this program is built both ways (the WebAssembly one asks the
// browser's Date, the native one the C library) and prints, for each year
// given, every half hour the zone skips with the jump that skips it, and
// what a clock started on given moments reads as the real time runs on
// across summer time's starts and ends, midnights and the year's end, and
// where a clock started in the hour that repeats stands. The two runs must
// print the same lines.
//   zone_proof YEAR...
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/wall_clock.h"

namespace pelmorin {
namespace {

// The zone in use, but for a real time that this program sets.
class SetRealTime final : public LocalTimeZone {
 public:
  explicit SetRealTime(LocalTimeZone& zone) : zone_(zone) {}
  Instant now() override { return now_; }
  LocalMoment wallClockAt(long long seconds) override { return zone_.wallClockAt(seconds); }
  long long secondShowing(const LocalMoment& m) override { return zone_.secondShowing(m); }

  Instant now_{1'700'000'000, 0};

 private:
  LocalTimeZone& zone_;
};

std::string momentText(const LocalMoment& m) {
  char text[48];
  std::snprintf(text, sizeof text, "%s %02d:%02d:%02d.%02d", dateText(m).c_str(), m.hour, m.minute,
                m.second, m.hundredths);
  return text;
}

int daysIn(int month, int year) {
  static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : lengths[month - 1];
}

void printSkipped(int year) {
  for (int month = 1; month <= 12; ++month)
    for (int day = 1; day <= daysIn(month, year); ++day)
      for (int half = 0; half < 48; ++half) {
        const LocalMoment m{month, day, year, half / 2, half % 2 * 30, 0, 0};
        if (const auto jump = skippedBy(m))
          std::printf("skipped %s: from %s to %s\n", momentText(m).c_str(),
                      momentText(jump->before).c_str(), momentText(jump->after).c_str());
      }
}

// Real seconds (and hundredths) after the start.
constexpr struct {
  long long seconds;
  long hundredths;
} laterBy[] = {{0, 0},          {0, 30},        {0, 70},         {3600, 0},
               {13 * 3600, 0},  {25 * 3600, 0}, {40 * 86400, 0}, {100 * 86400 + 1, 0},
               {200 * 86400, 0}};

void printRunning(int year, SetRealTime& time) {
  const Instant started = time.now_;
  for (int month = 1; month <= 12; ++month)
    for (const int day : {1, 15, daysIn(month, year)}) {
      const LocalMoment start{month, day, year, 23, 59, 59, 50};
      time.now_ = started;
      auto clock = openClockStartingAt(start);
      std::printf("from %s:", momentText(start).c_str());
      for (const auto& later : laterBy) {
        time.now_ = {started.seconds + later.seconds, later.hundredths * 10'000'000L};
        const LocalMoment m = clock->now();
        std::printf(" %s (%.2f)", momentText(m).c_str(), double(secondsSinceMidnight(m)));
      }
      std::printf("\n");
    }
  time.now_ = started;
}

// Started in the hour that repeats as summer time ends, a clock stands at
// its first time: an hour later it reads the second.
void printRepeatedHours(int year, SetRealTime& time) {
  const Instant started = time.now_;
  for (int month = 1; month <= 12; ++month)
    for (int day = 1; day <= daysIn(month, year); ++day)
      for (const int hour : {1, 2}) {
        const LocalMoment start{month, day, year, hour, 30, 0, 0};
        time.now_ = started;
        auto clock = openClockStartingAt(start);
        time.now_.seconds += 3600;
        const LocalMoment later = clock->now();
        if (later.hour != hour + 1)
          std::printf("from %s, an hour later %s\n", momentText(start).c_str(),
                      momentText(later).c_str());
      }
  time.now_ = started;
}

}  // namespace
}  // namespace pelmorin

int main(int argc, char** argv) {
  using namespace pelmorin;
  if (argc < 2) {
    std::fputs("usage: zone_proof YEAR...\n", stderr);
    return 2;
  }
  static SetRealTime time(localTimeZone());
  replaceLocalTimeZone(time);
  for (int i = 1; i < argc; ++i) {
    const int year = std::atoi(argv[i]);
    if (year < 1 || year > 9999) return 2;
    std::printf("year %04d\n", year);
    printSkipped(year);
    printRunning(year, time);
    printRepeatedHours(year, time);
  }
  std::fflush(stdout);
  return 0;
}
