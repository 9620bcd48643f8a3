// The page's query as the command line's options: the same names without
// the dashes and the same values, checked by the same functions, so that a
// bad one gets the command line's own line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "options/option_values.h"

namespace pelmorin {

struct QueryOptions {
  ChartOptions options;
  // The command line's fault line ("pelmorin-chart: ..."), "" when the
  // query is good.
  std::string faultLine;
  // Names the page has no use for (a window's or a terminal's options, or
  // names it does not know), as given.
  std::vector<std::string> ignored;
};

// `query` as in the address, with or without its leading '?': names and
// values percent-decoded, '+' a space; a name given twice keeps its last value.
QueryOptions takeQuery(std::string_view query);

}  // namespace pelmorin
