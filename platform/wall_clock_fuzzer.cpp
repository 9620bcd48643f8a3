// Any text given to --at: what parseMoment accepts is a real Gregorian date
// and a time before midnight, written in one of its three forms, and the
// forms the chart writes it back in read back as the same moment.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/wall_clock.h"

namespace pelmorin {
namespace {

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s: '%.*s'\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

bool sameMoment(const LocalMoment& a, const LocalMoment& b) {
  return a.month == b.month && a.day == b.day && a.year == b.year && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second && a.hundredths == b.hundredths;
}

std::string timeText(const LocalMoment& m) {
  char text[32];
  std::snprintf(text, sizeof text, " %02d:%02d:%02d", m.hour, m.minute, m.second);
  return text;
}

std::string hundredthsText(const LocalMoment& m) {
  char text[8];
  std::snprintf(text, sizeof text, ".%02d", m.hundredths);
  return text;
}

void checkReadsBack(const std::string& text, const LocalMoment& expected, std::string_view input) {
  const auto again = parseMoment(text);
  if (!again) fail("a written-back form was refused", input);
  if (!sameMoment(*again, expected)) fail("a written-back form read as another moment", input);
}

}  // namespace
}  // namespace pelmorin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelmorin;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = parseMoment(text);
  if (!parsed) return 0;
  const LocalMoment& m = *parsed;

  namespace chr = std::chrono;
  const chr::year_month_day date{chr::year(m.year), chr::month(static_cast<unsigned>(m.month)),
                                 chr::day(static_cast<unsigned>(m.day))};
  if (m.year < 1 || m.year > 9999 || m.month < 1 || m.month > 12 || m.day < 1 || !date.ok())
    fail("accepted a date that is not in the calendar", text);
  if (m.hour < 0 || m.hour > 23 || m.minute < 0 || m.minute > 59 || m.second < 0 || m.second > 59 ||
      m.hundredths < 0 || m.hundredths > 99)
    fail("accepted a time that is not before 24:00", text);

  // The clock service's seconds, to the hundredth, are the same time of day.
  const long wanted = ((m.hour * 60L + m.minute) * 60 + m.second) * 100 + m.hundredths;
  const float seconds = secondsSinceMidnight(m);
  if (!(seconds < 86400) || std::lround(static_cast<double>(seconds) * 100) != wanted)
    fail("the seconds since midnight are another time of day", text);

  const std::string day = dateText(m);
  const std::string full = day + timeText(m) + hundredthsText(m);
  checkReadsBack(full, m, text);
  LocalMoment noHundredths = m;
  noHundredths.hundredths = 0;
  checkReadsBack(day + timeText(m), noHundredths, text);
  checkReadsBack(day, LocalMoment{m.month, m.day, m.year}, text);
  // Each form has one spelling only: the text is one of them, character for character.
  if (text != day && text != day + timeText(m) && text != full)
    fail("accepted a moment written in none of the three forms", text);
  return 0;
}
