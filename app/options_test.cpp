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

// Bytes from 0x80 up are escaped too: an 8-bit terminal takes 0x80-0x9F as
// control characters (0x9B starts a control sequence), and in UTF-8 they
// are the second byte of many a letter.
TEST(OptionErrors, BytesFromC1UpAreShownEscaped) {
  const ParsedOptions parsed = parse({std::string("--display=t\xc3\xa9l\xc2\x9b") + "2J"});
  EXPECT_EQ(parsed.error,
            "--display: expected auto, window, terminal or headless, got "
            "'t\\xC3\\xA9l\\xC2\\x9B2J'");
}

}  // namespace
}  // namespace pelmorin
