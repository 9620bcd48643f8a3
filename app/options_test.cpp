#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmorin {
namespace {

ParsedOptions parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "pelmorin-chart");
  std::vector<const char*> argv;
  for (const auto& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  return parseOptions(static_cast<int>(arguments.size()), argv.data());
}

// Errors echo what was typed; control characters in it come out escaped, so
// the error stays one line and no escape sequence reaches the terminal.
TEST(OptionErrors, ControlCharactersInArgumentsAreShownEscaped) {
  const struct {
    std::vector<std::string> arguments;
    const char* shown;
  } cases[] = {
      {{"\n"}, "unexpected argument '\\n'"},  // the fuzzer's first finding
      {{"--display=tv\r\n"}, "got 'tv\\x0D\\n'"},
      {{"--at=01-01-2026\t12:00:00"}, "got '01-01-2026\\t12:00:00'"},
      {{"--frames=\x1b[2J"}, "got '\\x1B[2J'"},
      {{"--fps=1\x7f"}, "got '1\\x7F'"},
      {{"--co\nlour=red"}, "unknown option '--co\\nlour=red'"},
      {{"--sn\napshot="}, "--sn\\napshot: the value after '=' is missing"},
      {{"--mute=\n"}, "\\n"},
  };
  for (const auto& c : cases) {
    const ParsedOptions parsed = parse(c.arguments);
    const std::string& error = parsed.error;
    ASSERT_FALSE(error.empty()) << c.shown;
    EXPECT_EQ(error.find_first_of("\n\r\t\x1b\x7f"), std::string::npos) << error;
    EXPECT_NE(error.find(c.shown), std::string::npos) << error;
  }
}

// Bytes above ASCII are left alone: they spell names in UTF-8.
TEST(OptionErrors, PrintableTextIsShownAsTyped) {
  const ParsedOptions parsed = parse({"--display=t\xc3\xa9l\xc3\xa9"});
  EXPECT_EQ(parsed.error,
            "--display: expected auto, window, terminal or headless, got 't\xc3\xa9l\xc3\xa9'");
}

}  // namespace
}  // namespace pelmorin
