/*
 * Turns the typed text of each option into a field of ChartOptions, or into a one-line message
 * that quotes the text. Small parsers for whole numbers, decimals, fixed words and file extensions
 * do the reading, and the take functions put their results into the options and word the faults.
 * Once the values are in, checkTogether looks at pairs of options, and openClock picks a clock
 * from the moment and the frozen flag. Some takers store before they check, so options that came
 * with a fault are not to be used.
 */
#include "options/option_values.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "options/messages.h"

namespace pelmorin {
namespace {

// Eighteen nines are below the long long maximum of about 9.2e18, so the sum in parseWholeNumber
// cannot overflow. takeFrames also prints this many nines as its upper limit.
constexpr std::size_t longestWholeNumber = 18;  // digits, far inside a long long

// Digits only, leading zeros allowed; nothing when there are more than
// longestWholeNumber after them.
std::optional<long long> parseWholeNumber(std::string_view text, bool& tooLong) {
  tooLong = false;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  // For "000" the search finds nothing and returns npos; the min cuts that to the length, which
  // leaves an empty text and the value 0. "007" becomes "7", so leading zeros don't count towards
  // the limit.
  text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
  if (text.size() > longestWholeNumber) {
    // Lets the caller tell a number that is too long from text that is no number, since both
    // return nothing.
    tooLong = true;
    return std::nullopt;
  }
  long long value = 0;
  for (const char ch : text) value = value * 10 + (ch - '0');
  return value;
}

// A decimal number as people write one: digits with a point and an exponent
// if need be ("30", "0.0333", ".5", "1e-3"); no sign, no spaces, no hex, no
// names such as "inf".
bool isDecimal(std::string_view text) {
  // The digits on both sides of the point are counted together, so "5." and ".5" pass while "."
  // and "e5" fail.
  std::size_t i = 0, digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Taken after the sign, so that "1e" and "1e+" are both refused for want of a digit.
    const std::size_t exponentStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == exponentStart) return false;
  }
  // Anything left over, as in "30x", makes the whole text bad.
  return i == text.size();
}

// The form is checked first because strtod by itself would also take "inf", "0x1F", a sign or
// leading spaces, and would stop quietly at trailing text. The copy is there because strtod needs
// a terminating null, which a string_view does not promise.
std::optional<double> parsePositiveReal(std::string_view text) {
  if (!isDecimal(text)) return std::nullopt;
  const std::string copy(text);
  const double value = std::strtod(copy.c_str(), nullptr);
  // A good form can still be out of range: "1e999" becomes infinity, and "1e-999" comes out as
  // zero or next to it. Infinity has to be refused here because takeFramesPerSecond uses it to
  // mean max.
  if (!std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

// One of a few words, each naming a value; the message lists them all.
template <typename T>
struct Word {
  std::string_view text;
  T value;
};

// The match is exact, case included, and `into` keeps its old value when no word fits.
template <typename T, std::size_t N>
std::string takeWord(std::string_view option, std::string_view value,
                     const std::array<Word<T>, N>& words, T& into) {
  for (const Word<T>& word : words)
    if (value == word.text) {
      into = word.value;
      return {};
    }
  std::string expected;
  // Joins the words with commas and puts "or" before the last one: "auto, kitty, sixel or cells".
  for (std::size_t i = 0; i < N; ++i)
    expected.append(i == 0 ? "" : i + 1 == N ? " or " : ", ").append(words[i].text);
  return std::string(option) + ": expected " + expected + ", got " + inQuotes(value);
}

// "MM-DD-YYYY HH:MM:SS", as --at takes it.
std::string momentText(const LocalMoment& m) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d %02d:%02d:%02d", m.month, m.day, m.year, m.hour,
                m.minute, m.second);
  return text;
}

// Whether the file name ends in `extension` ("gif"), in any case.
bool endsInExtension(std::string_view name, std::string_view extension) {
  // The name must be longer than the extension, or the index of the point would wrap below zero:
  // "gif" is refused here, while ".gif" has its point at index 0 and goes on.
  if (name.size() <= extension.size() || name[name.size() - extension.size() - 1] != '.')
    return false;
  // Only the name's letters are lowered, so `extension` must be given in lower case. The cast
  // keeps bytes from 0x80 up from reaching tolower as negative values, which it does not allow.
  return std::equal(
      extension.begin(), extension.end(), name.end() - extension.size(),
      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

std::string takeDisplay(std::string_view value, ChartOptions& o) {
  static constexpr std::array<Word<Display>, 5> words = {{{"auto", Display::automatic},
                                                          {"window", Display::window},
                                                          {"terminal", Display::terminal},
                                                          {"kms", Display::kms},
                                                          {"headless", Display::headless}}};
  return takeWord("--display", value, words, o.display);
}

std::string takeAt(std::string_view value, ChartOptions& o) {
  // Stored before it is checked: text that does not parse leaves `at` empty, but a moment the
  // clocks skip stays set although a fault is returned.
  o.at = parseMoment(value);
  if (!o.at)
    return "--at: expected a real local moment as \"MM-DD-YYYY HH:MM:SS.hh\" "
           "(time and hundredths optional), got " +
           inQuotes(value);
  // Run on, such a moment would show the hour after; frozen, one that never was.
  if (const auto jump = skippedBy(*o.at))
    return "--at: " + inQuotes(value) + " does not exist in this time zone: its clocks go from " +
           momentText(jump->before) + " straight to " + momentText(jump->after);
  return {};
}

std::string takeFrames(std::string_view value, ChartOptions& o) {
  bool tooLong = false;
  o.frames = parseWholeNumber(value, tooLong);
  // "0" parses well and is turned away only here, so it gets the same message as text that is no
  // number.
  if (o.frames && *o.frames >= 1) return {};
  if (tooLong)
    return "--frames: at most " + std::string(longestWholeNumber, '9') + ", got " + inQuotes(value);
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
  // The empty value is checked here too, so a caller that has not been through checkForm gets a
  // fault as well.
  if (value.empty()) return "--snapshot: expected a file name, as --snapshot=FILE.png";
  // The file would be a PNG under a GIF's name, which no viewer would open.
  if (endsInExtension(value, "gif"))
    return "--snapshot: writes a PNG picture; a GIF such as " + inQuotes(value) +
           " is made by --record=FILE.gif";
  // Only the other format's extension is refused; a name with a different extension or none is
  // taken as typed, and so is "-".
  o.snapshot = value;
  return {};
}

std::string takeRecord(std::string_view value, ChartOptions& o) {
  if (value.empty()) return "--record: expected a file name, as --record=FILE.gif";
  if (endsInExtension(value, "png"))
    return "--record: writes a GIF recording; a PNG such as " + inQuotes(value) +
           " is made by --snapshot=FILE.png";
  o.record = value;
  return {};
}

std::string takeGraphics(std::string_view value, ChartOptions& o) {
  static constexpr std::array<Word<Graphics>, 4> words = {{{"auto", Graphics::automatic},
                                                           {"kitty", Graphics::kitty},
                                                           {"sixel", Graphics::sixel},
                                                           {"cells", Graphics::cells}}};
  return takeWord("--graphics", value, words, o.graphics);
}

std::string takeCharset(std::string_view value, ChartOptions& o) {
  static constexpr std::array<Word<Charset>, 5> words = {{{"auto", Charset::automatic},
                                                          {"ascii", Charset::ascii},
                                                          {"blocks", Charset::blocks},
                                                          {"quadrants", Charset::quadrants},
                                                          {"sextants", Charset::sextants}}};
  return takeWord("--charset", value, words, o.charset);
}

// Reads several fields at once, so it has to run after every option is taken; earlier, a --frozen
// could be faulted before its --at was read.
std::string checkTogether(const ChartOptions& o) {
  if (o.frozen && !o.at) return "--frozen: needs --at=\"MM-DD-YYYY HH:MM:SS\" to know which moment";
  if (o.record == "-" && o.snapshot == "-")
    return "--record=- and --snapshot=-: only one of them can write to standard output";
  return {};
}

// Without a moment the frozen flag has no effect here and the system clock is opened;
// checkTogether is what turns that pairing into a fault.
std::unique_ptr<WallClock> openClock(const ChartOptions& o) {
  if (!o.at) return openSystemClock();
  return o.frozen ? openFrozenClock(*o.at) : openClockStartingAt(*o.at);
}

}  // namespace pelmorin
