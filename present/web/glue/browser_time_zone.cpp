// The browser's clock and time zone, for the page and the WebAssembly proof
// program: JavaScript's Date counts milliseconds in a double and knows every
// year from 1 to 9999 in the browser's zone, where the C library's time_t
// here is 32 bits and ends in 2038. Linked in, it replaces the C library's.
#include <emscripten.h>

#include <cmath>

#include "platform/wall_clock.h"

namespace pelmorin {
namespace {

EM_JS(double, browserNow, (), { return Date.now(); });

EM_JS(void, browserWallClockAt, (double seconds, int* fields), {
  const d = new Date(seconds * 1000);
  HEAP32.set(
      [
        d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes(), d.getSeconds()
      ],
      fields >> 2);
});

// Noon first, a time of day every date has, so that the date is set before
// the time; setFullYear, so that years below 100 are not taken as 19xx.
EM_JS(double, browserSecondShowing,
      (int year, int month, int day, int hour, int minute, int second), {
        const d = new Date(2000, 0, 1, 12);
        d.setFullYear(year, month - 1, day);
        d.setHours(hour, minute, second, 0);
        return Math.floor(d.getTime() / 1000);
      });

class BrowserTimeZone final : public LocalTimeZone {
 public:
  Instant now() override {
    // Whole milliseconds, from 1970 either way.
    const long long milliseconds = std::llround(browserNow());
    const long long seconds = milliseconds / 1000 - (milliseconds % 1000 < 0 ? 1 : 0);
    return {seconds, static_cast<long>(milliseconds - seconds * 1000) * 1'000'000L};
  }
  LocalMoment wallClockAt(long long seconds) override {
    int fields[6];
    browserWallClockAt(static_cast<double>(seconds), fields);
    LocalMoment m;
    m.year = fields[0];
    m.month = fields[1];
    m.day = fields[2];
    m.hour = fields[3];
    m.minute = fields[4];
    m.second = fields[5];
    return m;
  }
  long long secondShowing(const LocalMoment& m) override {
    return static_cast<long long>(
        browserSecondShowing(m.year, m.month, m.day, m.hour, m.minute, m.second));
  }
};

struct Replacing {
  Replacing() { replaceLocalTimeZone(zone); }
  BrowserTimeZone zone;
};
const Replacing replacing;

}  // namespace
}  // namespace pelmorin
