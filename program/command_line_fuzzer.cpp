// Any command line: the input split at NUL bytes is the argument list after
// the program's name. parseOptions never crashes or throws, an error is one
// line, and what it accepts keeps to the options' own ranges.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "program/command_line.h"

namespace pelmorin {
namespace {

[[noreturn]] void fail(const char* what, const ParsedOptions& parsed) {
  std::fprintf(stderr, "%s; error was '%s'\n", what, parsed.error.c_str());
  std::abort();
}

void checkAccepted(const ParsedOptions& parsed) {
  const ChartOptions& o = parsed.options;
  if (o.help || o.version) return;
  if (o.frozen && !o.at) fail("--frozen accepted without --at", parsed);
  if (o.frames && *o.frames < 1) fail("a frame count below 1 accepted", parsed);
  if (std::isnan(o.framesPerSecond) || o.framesPerSecond < 0)
    fail("a frame rate below 0 accepted", parsed);
  if (o.record == "-" && o.snapshot == "-") fail("two files for standard output accepted", parsed);
}

}  // namespace
}  // namespace pelmorin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelmorin;
  std::vector<std::string> arguments{"pelmorin-chart"};
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start <= input.size() && size > 0) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    arguments.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  std::vector<const char*> argv;
  for (const auto& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);

  const ParsedOptions parsed = parseOptions(static_cast<int>(arguments.size()), argv.data());
  if (parsed.error.empty()) {
    checkAccepted(parsed);
  } else if (parsed.error.find_first_of("\n\r") != std::string::npos) {
    fail("the error is more than one line", parsed);
  }
  return 0;
}
