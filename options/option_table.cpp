/*
 * Ties each option name to the function that takes its value or to the bool it switches on, and
 * applies a set of given options to a ChartOptions. findOption gives the row for a name, checkForm
 * judges whether a value belongs there, and takeGiven sets the flags, takes the values and then
 * checks the options against each other. Rows are told apart by address, so a GivenOption has to
 * point into this table, as findOption's result does.
 */
#include "options/option_table.h"

#include "options/messages.h"

namespace pelmorin {
namespace {

// The order of the value rows decides which fault is reported first: with a bad --fps and a bad
// --at, --at is named, however they were typed.
constexpr OptionRow rows[] = {
    {.name = "display", .form = "--display=MODE", .take = takeDisplay},
    {.name = "at", .form = "--at=\"MM-DD-YYYY HH:MM:SS.hh\"", .take = takeAt, .onPage = true},
    {.name = "frames", .form = "--frames=N", .take = takeFrames, .onPage = true},
    {.name = "fps", .form = "--fps=N|max", .take = takeFramesPerSecond, .onPage = true},
    {.name = "snapshot", .form = "--snapshot=FILE.png", .take = takeSnapshot},
    {.name = "record", .form = "--record=FILE.gif", .take = takeRecord},
    {.name = "graphics", .form = "--graphics=MODE", .take = takeGraphics},
    {.name = "charset", .form = "--charset=SET", .take = takeCharset},
    {.name = "frozen", .form = "--frozen", .flag = &ChartOptions::frozen, .onPage = true},
    {.name = "mute", .form = "--mute", .flag = &ChartOptions::mute, .onPage = true},
    {.name = "windowed", .form = "--windowed", .flag = &ChartOptions::windowed},
    {.name = "sextants", .form = "--sextants", .flag = &ChartOptions::sextants},
    {.name = "help", .form = "--help", .flag = &ChartOptions::help},
    {.name = "version", .form = "--version", .flag = &ChartOptions::version},
};

}  // namespace

const std::span<const OptionRow> optionTable = rows;

const OptionRow* findOption(std::string_view name) {
  for (const OptionRow& row : rows)
    if (row.name == name) return &row;
  return nullptr;
}

std::string checkForm(const GivenOption& given) {
  const std::string option = "--" + std::string(given.row->name);
  if (given.row->flag != nullptr) {
    if (!given.value) return {};
    return option + ": takes no value, got " + inQuotes(option + "=" + std::string(*given.value));
  }
  if (!given.value) return option + ": missing its value, as " + std::string(given.row->form);
  if (given.value->empty())
    return option + ": the value after '=' is missing, as " + std::string(given.row->form);
  return {};
}

std::string takeGiven(std::span<const GivenOption> given, ChartOptions& options) {
  // Flags go first, so --help beside a malformed --at returns no fault.
  for (const GivenOption& g : given)
    if (g.row->flag != nullptr) options.*g.row->flag = true;
  if (options.help || options.version) return {};  // nothing else is read then
  for (const OptionRow& row : rows) {
    if (row.take == nullptr) continue;
    const GivenOption* last = nullptr;
    // A later entry replaces an earlier one before the value is read: --frames=x --frames=5 gives
    // 5, and the x is never checked.
    for (const GivenOption& g : given)
      if (g.row == &row) last = &g;
    if (last == nullptr) continue;
    if (std::string error = row.take(last->value.value_or(""), options); !error.empty())
      return error;
  }
  // --sextants is the old name of --charset=sextants; a --charset given as well wins.
  if (options.sextants && options.charset == Charset::automatic)
    options.charset = Charset::sextants;
  return checkTogether(options);
}

}  // namespace pelmorin
