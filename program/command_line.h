// The command line. With no arguments the chart runs as it always has; the
// options choose only how it is shown and where its clock and date come from.
#pragma once

#include <string>

#include "options/option_values.h"

namespace pelmorin {

struct ParsedOptions {
  ChartOptions options;
  std::string error;  // one line naming the option and its form; empty when fine
};

ParsedOptions parseOptions(int argc, const char* const* argv);

extern const char* const helpText;

}  // namespace pelmorin
