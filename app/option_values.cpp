/*
 * Turns the text of each command-line value into a field of ChartOptions. Every take function
 * returns an empty string on success, or else one message with the option's name, the expected
 * form and the rejected text where there is any. A field may already have been changed when an
 * error comes back, so the caller has to stop there and not use the options. checkTogether
 * compares options with one another and belongs after the single values have been taken.
 */
#include "app/option_values.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace pelmorin {
namespace {

std::string inQuotes(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.append(1, '\'').append(text).append(1, '\'');
  return quoted;
}

std::optional<long long> parseWholeNumber(std::string_view text) {
  // 18 digits at most reach 999,999,999,999,999,999, which fits in a long long, so the sum below
  // cannot overflow. Leading zeros count towards the 18, and a sign or a space is refused.
  if (text.empty() || text.size() > 18) return std::nullopt;
  long long value = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  return value;
}

std::optional<double> parsePositiveReal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // strtod needs a terminating null, which a string_view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // The whole text must be consumed, so "60x" fails. strtod also reads "inf" and turns "1e999"
  // into infinity; isfinite refuses both.
  if (end != copy.c_str() + copy.size() || !std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

}  // namespace

std::string takeDisplay(std::string_view value, ChartOptions& o) {
  if (value == "auto") o.display = Display::automatic;
  else if (value == "window") o.display = Display::window;
  else if (value == "terminal") o.display = Display::terminal;
  else if (value == "headless") o.display = Display::headless;
  else return "--display: expected auto, window, terminal or headless, got " + inQuotes(value);
  return {};
}

std::string takeAt(std::string_view value, ChartOptions& o) {
  o.at = parseMoment(value);
  if (o.at) return {};
  return "--at: expected a real local moment as \"MM-DD-YYYY HH:MM:SS.hh\" "
         "(time and hundredths optional), got " +
         inQuotes(value);
}

std::string takeFrames(std::string_view value, ChartOptions& o) {
  o.frames = parseWholeNumber(value);
  // "0" parses but fails here, with o.frames already holding 0.
  if (o.frames && *o.frames >= 1) return {};
  return "--frames: expected a whole number of 1 or more, as --frames=N, got " + inQuotes(value);
}

std::string takeFramesPerSecond(std::string_view value, ChartOptions& o) {
  if (value == "max") {
    o.framesPerSecond = std::numeric_limits<double>::infinity();
    return {};
  }
  if (const auto rate = parsePositiveReal(value)) {
    o.framesPerSecond = *rate;
    return {};
  }
  return "--fps: expected a number above 0 or max, as --fps=N, got " + inQuotes(value);
}

std::string takeSnapshot(std::string_view value, ChartOptions& o) {
  if (value.empty()) return "--snapshot: expected a file name, as --snapshot=FILE.png";
  o.snapshot = value;
  return {};
}

std::string checkTogether(const ChartOptions& o) {
  // The order on the command line does not matter, and --at without --frozen is accepted: the
  // clock then runs on from that moment.
  if (o.frozen && !o.at) return "--frozen: needs --at=\"MM-DD-YYYY HH:MM:SS\" to know which moment";
  return {};
}

}  // namespace pelmorin
