#include "app/options.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace pelmorin {

const char* const helpText =
    R"(Usage: pelmorin-chart [OPTION]...
A sky clock for the northern hemisphere: a strip of the sky turning past the
meridian, with its degree scale, star figures, the sun, the ecliptic, the time
and the date. Escape ends it.

Options:
  --display=MODE    where to show the chart: auto (the default: a window when
                    a display is reachable, else the terminal), window,
                    terminal or headless (nothing shown, nothing sounds)
  --at="MM-DD-YYYY HH:MM:SS.hh"
                    start the clock and date at this local moment and let them
                    run on from there (the time, or its hundredths, may be
                    left out); default: the system clock
  --frozen          with --at: the clock and date stand still at that moment
  --frames=N        end at the end of frame N, as if Escape had been pressed;
                    default: run until Escape
  --snapshot=FILE.png
                    when the chart ends, write its 640 x 200 picture there
  --fps=N|max       frames per second (fractional allowed, 0.0333 keeps the
                    strip in step with the sky); default: the display's refresh
                    in a window, 60 in a terminal, max headless
  --mute            no tone
  --windowed        start in a window rather than full-screen
  --sextants        terminal: draw with 2 x 3 block symbols (needs a font that
                    has them) rather than 2 x 2
  --help            show this help and end
  --version         show the version and end

Keys: Escape ends the chart; in a window F11 or Alt+Enter toggles full-screen.
Exit status: 0 when ended by Escape or --frames, 1 when the chart cannot be
shown, 2 for a bad option.
)";

namespace {

std::optional<long long> parseWholeNumber(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  long long value = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  return value;
}

std::optional<double> parsePositiveReal(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0)
    return std::nullopt;
  return value;
}

std::string inQuotes(const std::string& text) { return "'" + text + "'"; }

// Errors echo the arguments; a control character in one must neither break
// the error's single line nor reach the terminal as it is.
std::string printable(const std::string& text) {
  std::string shown;
  for (const char ch : text) {
    const auto code = static_cast<unsigned char>(ch);
    if (code >= 0x20 && code != 0x7F) {
      shown += ch;
    } else if (ch == '\n') {
      shown += "\\n";
    } else if (ch == '\t') {
      shown += "\\t";
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
      shown += escaped;
    }
  }
  return shown;
}

ParsedOptions parseArguments(int argc, const char* const* argv) {
  ParsedOptions parsed;
  ChartOptions& o = parsed.options;

  CLI::App app{"pelmorin chart", "pelmorin-chart"};
  app.set_help_flag();  // our own help text, kept in step with the manual
  // As with most programs, an option given twice takes its last value.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // "--snapshot=" must not take the next argument as its value.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.size() > 3 && argument.rfind("--", 0) == 0 && argument.back() == '=') {
      parsed.error = argument.substr(0, argument.size() - 1) + ": the value after '=' is missing";
      return parsed;
    }
  }
  std::string display, at, frames, fps;
  auto* displayOption = app.add_option("--display", display);
  auto* atOption = app.add_option("--at", at);
  auto* framesOption = app.add_option("--frames", frames);
  auto* fpsOption = app.add_option("--fps", fps);
  auto* snapshotOption = app.add_option("--snapshot", o.snapshot);
  app.add_flag("--frozen", o.frozen);
  app.add_flag("--mute", o.mute);
  app.add_flag("--windowed", o.windowed);
  app.add_flag("--sextants", o.sextants);
  app.add_flag("--help", o.help);
  app.add_flag("--version", o.version);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ExtrasError& e) {
    const auto extras = app.remaining();
    const std::string first = extras.empty() ? std::string() : extras.front();
    parsed.error = (first.rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") +
                   inQuotes(first) + "; see pelmorin-chart --help";
    return parsed;
  } catch (const CLI::ArgumentMismatch& e) {
    parsed.error = "an option is missing its value or was given twice; see pelmorin-chart --help";
    return parsed;
  } catch (const CLI::ParseError& e) {
    parsed.error = std::string(e.what()) + "; see pelmorin-chart --help";
    return parsed;
  }
  if (o.help || o.version) return parsed;

  if (displayOption->count() > 0) {
    if (display == "auto") o.display = Display::automatic;
    else if (display == "window") o.display = Display::window;
    else if (display == "terminal") o.display = Display::terminal;
    else if (display == "headless") o.display = Display::headless;
    else {
      parsed.error = "--display: expected auto, window, terminal or headless, got " + inQuotes(display);
      return parsed;
    }
  }
  if (atOption->count() > 0) {
    o.at = parseMoment(at);
    if (!o.at) {
      parsed.error = "--at: expected a real local moment as \"MM-DD-YYYY HH:MM:SS.hh\" "
                     "(time and hundredths optional), got " + inQuotes(at);
      return parsed;
    }
  }
  if (o.frozen && !o.at) {
    parsed.error = "--frozen: needs --at=\"MM-DD-YYYY HH:MM:SS\" to know which moment";
    return parsed;
  }
  if (framesOption->count() > 0) {
    o.frames = parseWholeNumber(frames);
    if (!o.frames || *o.frames < 1) {
      parsed.error = "--frames: expected a whole number of 1 or more, as --frames=N, got " + inQuotes(frames);
      return parsed;
    }
  }
  if (fpsOption->count() > 0) {
    if (fps == "max") {
      o.framesPerSecond = std::numeric_limits<double>::infinity();
    } else if (const auto rate = parsePositiveReal(fps)) {
      o.framesPerSecond = *rate;
    } else {
      parsed.error = "--fps: expected a number above 0 or max, as --fps=N, got " + inQuotes(fps);
      return parsed;
    }
  }
  if (snapshotOption->count() > 0 && o.snapshot.empty()) {
    parsed.error = "--snapshot: expected a file name, as --snapshot=FILE.png";
    return parsed;
  }
  return parsed;
}

}  // namespace

ParsedOptions parseOptions(int argc, const char* const* argv) {
  ParsedOptions parsed = parseArguments(argc, argv);
  parsed.error = printable(parsed.error);
  return parsed;
}

}  // namespace pelmorin
