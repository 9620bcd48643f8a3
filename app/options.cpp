/*
 * Reads the command line into a ParsedOptions, using CLI11 to split it and the take functions to
 * judge the values. Values are first collected as plain strings, then converted one by one, so
 * that their error messages keep a single style. The first problem found ends the work and is
 * returned in error; the options count only when error is empty. parseOptions passes whatever
 * error results through printableText before anyone sees it.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>

#include "app/messages.h"

namespace pelmorin {

// Nothing ties this text to the options registered below, so a new option or default has to be
// entered here by hand. The extern declaration in app/options.h gives this const pointer external
// linkage; without it the name would be local to this file.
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

std::string inQuotes(const std::string& text) { return "'" + text + "'"; }

ParsedOptions parseArguments(int argc, const char* const* argv) {
  ParsedOptions parsed;
  // Refers into parsed, so the flags bound below write straight into the result.
  ChartOptions& o = parsed.options;

  CLI::App app{"pelmorin chart", "pelmorin-chart"};
  app.set_help_flag();  // our own help text, kept in step with the manual
  // As with most programs, an option given twice takes its last value.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // "--snapshot=" must not take the next argument as its value.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // More than 3 characters means there is at least one between "--" and "=". "--snapshot=" is
    // reported as "--snapshot: the value after '=' is missing".
    if (argument.size() > 3 && argument.rfind("--", 0) == 0 && argument.back() == '=') {
      parsed.error = argument.substr(0, argument.size() - 1) + ": the value after '=' is missing";
      return parsed;
    }
  }
  struct ValueOption {
    const char* name;
    std::string (*take)(std::string_view, ChartOptions&);
    std::string value;
    CLI::Option* given = nullptr;
  };
  ValueOption valueOptions[] = {{"--display", takeDisplay, {}},
                                {"--at", takeAt, {}},
                                {"--frames", takeFrames, {}},
                                {"--fps", takeFramesPerSecond, {}},
                                {"--snapshot", takeSnapshot, {}}};
  // CLI11 keeps a reference to option.value and fills it during parse, so the array must stay in
  // place until then. The returned pointer later tells whether the option was given.
  for (ValueOption& option : valueOptions) option.given = app.add_option(option.name, option.value);
  app.add_flag("--frozen", o.frozen);
  app.add_flag("--mute", o.mute);
  app.add_flag("--windowed", o.windowed);
  app.add_flag("--sextants", o.sextants);
  app.add_flag("--help", o.help);
  app.add_flag("--version", o.version);
  try {
    // ExtrasError and ArgumentMismatch both derive from ParseError, so their handlers must come
    // before the general one or they would never run.
    app.parse(argc, argv);
  } catch (const CLI::ExtrasError& e) {
    const auto extras = app.remaining();
    const std::string first = extras.empty() ? std::string() : extras.front();
    // A leading dash marks a mistyped option; other leftovers are reported as stray arguments.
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
  // Returns before the values are judged, so --help with --fps=0 still shows the help. Errors
  // found by the parsing itself have already been returned by then.
  if (o.help || o.version) return parsed;

  for (const ValueOption& option : valueOptions) {
    // An option that was not given keeps its default; taking its empty string would give an error
    // instead.
    if (option.given->count() == 0) continue;
    // Values are judged in the order of the table, not of the command line: with --fps=0
    // --display=tv, the error is about --display.
    parsed.error = option.take(option.value, o);
    if (!parsed.error.empty()) return parsed;
  }
  // Runs last because --frozen depends on --at having been taken.
  parsed.error = checkTogether(o);
  return parsed;
}

}  // namespace

ParsedOptions parseOptions(int argc, const char* const* argv) {
  ParsedOptions parsed = parseArguments(argc, argv);
  // Arguments are echoed in errors, so the escaping is done here, once, for every return path
  // above.
  parsed.error = printableText(parsed.error);
  return parsed;
}

}  // namespace pelmorin
