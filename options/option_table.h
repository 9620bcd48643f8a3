// Every option the chart takes, once: its name, the form its messages show,
// how its value is taken, and whether the web page's query takes it too. The
// command line and the page read their options through this table, so that
// they check them in one order and say the same of each.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "options/option_values.h"

namespace pelmorin {

struct OptionRow {
  std::string_view name;  // without its dashes
  std::string_view form;  // as the messages show it
  // A value option's taker, or a flag's field: one of the two.
  std::string (*take)(std::string_view, ChartOptions&) = nullptr;
  bool ChartOptions::*flag = nullptr;
  bool onPage = false;  // the page's query takes it
};

// The value options in the order they are checked, whatever the order
// given, then the flags.
extern const std::span<const OptionRow> optionTable;

// The row of that name (without dashes), or nullptr.
const OptionRow* findOption(std::string_view name);

// One option as given, its value as typed (none: the name alone).
struct GivenOption {
  const OptionRow* row;
  std::optional<std::string_view> value;
};

// The fault of an option's form, "" when it is good: a flag given a value,
// a value option given an empty value or none.
std::string checkForm(const GivenOption& given);

// Sets every flag given and takes the last value given of each value option,
// in the table's order, then checks what one option needs of another: the
// first fault, or "" when all are good. The forms are checked before.
std::string takeGiven(std::span<const GivenOption> given, ChartOptions& options);

}  // namespace pelmorin
