/*
 * Turns the typed arguments into chart options, or into one error line, and holds the help text.
 * The arguments are first judged by form alone, then read by CLI11, and last their values are
 * judged and stored by takeGiven. The first stage to find a fault ends the work, so CLI11 sees
 * only forms already accepted. Both the form check and the parser go by the option rows, where a
 * null `take` marks a flag without a value.
 */
#include "program/command_line.h"

#include <CLI/CLI.hpp>
#include <vector>

#include "options/messages.h"
#include "options/option_table.h"

namespace pelmorin {

// A const at namespace scope would be private to its own source file; the extern declaration in
// the header is what lets other files link to it.
const char* const helpText =
    R"(Usage: pelmorin-chart [OPTION]...
A sky clock for the northern hemisphere: a strip of the sky turning past the
meridian, with its degree scale, star figures, the sun, the ecliptic, the time
and the date. Escape ends it.

Options:
  --display=MODE    where to show the chart: auto (the default: a window when
                    a display is reachable, else full-screen on the Linux
                    console when started on one, else the terminal), window,
                    terminal, kms (the Linux console's screen) or headless
                    (nothing shown, nothing sounds)
  --at="MM-DD-YYYY HH:MM:SS.hh"
                    start the clock and date at this local moment and let them
                    run on from there (the time, or its hundredths, may be
                    left out); default: the system clock
  --frozen          with --at: the clock and date stand still at that moment
  --frames=N        end at the end of frame N, as if Escape had been pressed;
                    default: run until Escape
  --snapshot=FILE.png
                    when the chart ends, write its 640 x 200 picture there
  --record=FILE.gif
                    record every frame shown there as a looping GIF, which
                    takes that name when the chart ends; a frame lasts 1/N s
                    at --fps=N, 1/60 s at max or without --fps; above 50
                    frames a second, frames are joined (every second one
                    kept, or as many as needed) so that none lasts under
                    2/100 s
  --fps=N|max       frames per second (fractional allowed, 0.0333 keeps the
                    strip in step with the sky); default: the display's refresh
                    in a window and on the console, 60 in a terminal, max
                    headless
  --mute            no tone
  --windowed        start in a window rather than full-screen
  --graphics=MODE   terminal: auto (the default: the kitty graphics protocol
                    or sixel where the terminal answers that it has them, else
                    cells), kitty, sixel, or cells (characters only)
  --charset=SET     terminal: the characters of the cell picture: auto (the
                    default: by the locale and the terminal), ascii (where
                    the font shows the blocks as boxes), blocks (half and
                    full blocks), quadrants (2 x 2) or sextants (2 x 3; the
                    font must have them)
  --sextants        the same as --charset=sextants
  --help, -h        show this help and end
  --version         show the version and end

Keys: Escape ends the chart; in a window F11 or Alt+Enter toggles full-screen.
Exit status: 0 when ended by Escape or --frames, 1 when the chart cannot be
shown, 2 for a bad option.
)";

namespace {

// The row of an argument's option ("--name" or "--name=value"), or nullptr.
const OptionRow* rowOf(std::string_view argument) {
  if (!argument.starts_with("--")) return nullptr;
  // For "--fps=30" the '=' is at 5, so 3 characters from position 2 give "fps". Without '=' the
  // count is huge and substr stops at the end of the argument.
  return findOption(argument.substr(2, argument.find('=') - 2));
}

// The forms the parser library would take the wrong way or explain in its
// own words: a flag given a value, a value option with none, anything that
// is no option. "" when every argument has a form the chart knows; `count`
// is then how many arguments come before a closing "--".
std::string checkForms(int argc, const char* const* argv, int& count) {
  count = argc;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") {
      // A closing "--" may only come last. For "--mute --" argc is 3 and count becomes 2, so the
      // parser never sees the "--".
      if (i + 1 < argc)
        return "unexpected argument " + inQuotes(argv[i + 1]) + "; the chart takes options only";
      count = i;
      return {};
    }
    // A lone "-" is refused only where an option should stand; after "--snapshot" it has already
    // been consumed as the value.
    if (!argument.starts_with("-") || argument == "-")
      return "unexpected argument " + inQuotes(argument) + "; see pelmorin-chart --help";
    const OptionRow* row = rowOf(argument);
    if (row == nullptr)
      return "unknown option " + inQuotes(argument) + "; see pelmorin-chart --help";
    GivenOption given{row, std::nullopt};
    // "--snapshot=" yields an empty value and a bare "--snapshot" at the end yields none, which
    // lets checkForm word the two faults differently.
    if (const auto equals = argument.find('='); equals != std::string_view::npos) {
      given.value = argument.substr(equals + 1);
    } else if (row->take != nullptr && i + 1 < argc &&
               !std::string_view(argv[i + 1]).starts_with("--")) {
      // Stepping past the value keeps it from being judged as an argument itself. One dash is
      // allowed, so "--frames -5" pairs up here, while "--frames --mute" leaves frames without a
      // value.
      given.value = argv[++i];
    }
    if (std::string error = checkForm(given); !error.empty()) return error;
  }
  return {};
}

ParsedOptions parseArguments(int argc, const char* const* typed) {
  // -h is the one short name, as most programs take it: --help.
  std::vector<const char*> spelt(typed, typed + argc);
  // Only the copied pointers change. This runs before values are paired, so "--frames -h" counts
  // as a missing value; stopping at "--" keeps a later "-h" as typed for the error.
  for (int i = 1; i < argc && std::string_view(spelt[i]) != "--"; ++i)
    if (std::string_view(spelt[i]) == "-h") spelt[i] = "--help";
  const char* const* argv = spelt.data();
  ParsedOptions parsed;
  int count = argc;
  parsed.error = checkForms(argc, argv, count);
  if (!parsed.error.empty()) return parsed;

  CLI::App app{"pelmorin chart", "pelmorin-chart"};
  app.set_help_flag();  // our own help text, kept in step with the manual
  // As with most programs, an option given twice takes its last value.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // Sized once and never grown: CLI11 keeps a reference to each element, and the views in `given`
  // point into them until takeGiven returns.
  std::vector<std::string> values(optionTable.size());
  std::vector<CLI::Option*> options;
  for (std::size_t i = 0; i < optionTable.size(); ++i) {
    const std::string name = "--" + std::string(optionTable[i].name);
    options.push_back(optionTable[i].take != nullptr ? app.add_option(name, values[i])
                                                     : app.add_flag(name));
  }
  try {
    app.parse(count, argv);
  } catch (const CLI::ParseError& e) {
    // The forms were checked above; this is only a fall-back.
    parsed.error =
        std::string("cannot read the options (") + e.what() + "); see pelmorin-chart --help";
    return parsed;
  }
  // Built in table order, not typed order; of a repeated option only the last value is left by
  // now.
  std::vector<GivenOption> given;
  for (std::size_t i = 0; i < optionTable.size(); ++i) {
    if (options[i]->count() == 0) continue;
    given.push_back({&optionTable[i], optionTable[i].take != nullptr
                                          ? std::optional<std::string_view>(values[i])
                                          : std::nullopt});
  }
  parsed.error = takeGiven(given, parsed.options);
  return parsed;
}

}  // namespace

ParsedOptions parseOptions(int argc, const char* const* argv) {
  ParsedOptions parsed = parseArguments(argc, argv);
  // Messages quote arguments raw up to here, so escaping at this single exit covers every error
  // path: a typed newline comes out as a backslash and an n.
  parsed.error = printableText(parsed.error);
  return parsed;
}

}  // namespace pelmorin
