// The page's query and the command line take the same options: the same
// values mean the same, and a bad one gets the very same line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "options/messages.h"
#include "present/web/query_options.h"
#include "program/command_line.h"

namespace pelmorin {
namespace {

// Runs one table of option sets through two parsers and holds their results against each other.
// Each row gives the same options twice, as a query string and as arguments; the parameterised
// test passes one to takeQuery and the other to parseOptions, then compares the fault line and,
// when there is no fault, the options field by field. A row holds no expected result, as each
// parser's answer is the measure of the other's.
struct SameOption {
  // Becomes the end of the test's name, so GoogleTest needs it unique in the table and made of
  // ASCII letters, digits and underscores.
  const char* name;
  // Still URL-encoded and without a leading question mark: a space is written + or %20.
  std::string query;
  // The decoded bytes, without the program's name, which the test puts in front.
  std::vector<std::string> arguments;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in SameOption's namespace;
// without it a failure would show the parameter as raw bytes.
void PrintTo(const SameOption& c, std::ostream* out) { *out << c.name; }

class QueryAndCommandLine : public ::testing::TestWithParam<SameOption> {};

TEST_P(QueryAndCommandLine, AgreeOnTheOptionsAndTheFaultLine) {
  const SameOption& c = GetParam();
  // The pointers borrow from the row's strings, which outlive the call. Unlike main's argv, no
  // null pointer follows the last one, so only the count marks the end.
  std::vector<const char*> argv{"pelmorin-chart"};
  for (const std::string& argument : c.arguments) argv.push_back(argument.c_str());
  const ParsedOptions cli = parseOptions(static_cast<int>(argv.size()), argv.data());
  const QueryOptions page = takeQuery(c.query);

  // The page hands over its finished line while the command line gives the bare error, so that one
  // goes through faultLine first. With no error the page's line must be empty.
  EXPECT_EQ(page.faultLine, cli.error.empty() ? "" : faultLine(cli.error));
  // After a fault only the line counts; whatever either side had stored by then is not compared.
  if (!cli.error.empty()) return;
  EXPECT_EQ(page.options.at.has_value(), cli.options.at.has_value());
  // EXPECT_EQ does not stop the test, so this keeps a one-sided moment from being dereferenced.
  if (page.options.at && cli.options.at) {
    EXPECT_EQ(dateText(*page.options.at), dateText(*cli.options.at));
    EXPECT_EQ(secondsSinceMidnight(*page.options.at), secondsSinceMidnight(*cli.options.at));
  }
  EXPECT_EQ(page.options.frozen, cli.options.frozen);
  EXPECT_EQ(page.options.frames, cli.options.frames);
  // Compared exactly, with no tolerance: 0.0333 must come out as the same value from both.
  EXPECT_EQ(page.options.framesPerSecond, cli.options.framesPerSecond);
  EXPECT_EQ(page.options.mute, cli.options.mute);
}

// The lambda names each instance after its row, as in
// Options/QueryAndCommandLine.AgreeOnTheOptionsAndTheFaultLine/FpsMax. Rows with two faults, such
// as frames=x&at=1, check that both sides report the same one.
INSTANTIATE_TEST_SUITE_P(
    Options, QueryAndCommandLine,
    // clang-format off
    ::testing::Values(
        SameOption{"Moment", "at=06-21-2026+09:30:00", {"--at=06-21-2026 09:30:00"}},
        SameOption{"MomentWithHundredths", "at=12-31-1999%2023:59:59.99&frozen",
                   {"--at=12-31-1999 23:59:59.99", "--frozen"}},
        SameOption{"DateOnly", "at=02-29-2024", {"--at=02-29-2024"}},
        SameOption{"NotALeapYear", "at=02-29-2100", {"--at=02-29-2100"}},
        SameOption{"MonthThirteen", "at=13-01-2026", {"--at=13-01-2026"}},
        SameOption{"HourTwentyFive", "at=06-21-2026+25:00:00", {"--at=06-21-2026 25:00:00"}},
        SameOption{"MomentInAnotherForm", "at=2026-06-21", {"--at=2026-06-21"}},
        SameOption{"ControlCharacters", "at=%1B%5B2J%0A", {"--at=\x1b[2J\n"}},
        SameOption{"BytesBeyondAscii", "at=caf%C3%A9", {"--at=caf\xc3\xa9"}},
        SameOption{"FrozenWithoutAMoment", "frozen", {"--frozen"}},
        SameOption{"FrozenOff", "frozen=0", {"--frozen=0"}},
        SameOption{"FrozenYes", "at=06-21-2026&frozen=yes", {"--at=06-21-2026", "--frozen=yes"}},
        SameOption{"FrozenNotUnderstood", "at=06-21-2026&frozen=perhaps",
                   {"--at=06-21-2026", "--frozen=perhaps"}},
        SameOption{"FrozenEmpty", "frozen=", {"--frozen="}},
        SameOption{"Frames", "frames=2880", {"--frames=2880"}},
        SameOption{"FramesZero", "frames=0", {"--frames=0"}},
        SameOption{"FramesNegative", "frames=-3", {"--frames=-3"}},
        SameOption{"FramesNotAWholeNumber", "frames=1.5", {"--frames=1.5"}},
        SameOption{"FramesEmpty", "frames=", {"--frames="}},
        SameOption{"FramesWithoutAValue", "frames", {"--frames"}},
        SameOption{"FramesTwice", "frames=5&frames=x", {"--frames=5", "--frames=x"}},
        SameOption{"FramesLeadingZeros", "frames=007", {"--frames=007"}},
        SameOption{"FramesTooMany", "frames=1234567890123456789", {"--frames=1234567890123456789"}},
        SameOption{"Fps", "fps=30", {"--fps=30"}},
        SameOption{"FpsFractional", "fps=0.0333", {"--fps=0.0333"}},
        SameOption{"FpsMax", "fps=max", {"--fps=max"}},
        SameOption{"FpsZero", "fps=0", {"--fps=0"}},
        SameOption{"FpsNotANumber", "fps=fast", {"--fps=fast"}},
        SameOption{"FpsInfinite", "fps=inf", {"--fps=inf"}},
        SameOption{"FpsHex", "fps=0x10", {"--fps=0x10"}},
        SameOption{"FpsExponent", "fps=1e-3", {"--fps=1e-3"}},
        SameOption{"FpsWithASpace", "fps=+30", {"--fps= 30"}},
        SameOption{"MuteTwice", "mute&mute", {"--mute", "--mute"}},
        SameOption{"Mute", "mute", {"--mute"}},
        SameOption{"MuteOff", "mute=false", {"--mute=false"}},
        SameOption{"MuteNumber", "mute=2", {"--mute=2"}},
        SameOption{"MuteNotUnderstood", "mute=loud", {"--mute=loud"}},
        SameOption{"AnEmptyValueIsNamedFirst", "frames=x&at=", {"--frames=x", "--at="}},
        SameOption{"BadMomentBeforeBadFrames", "frames=x&at=1", {"--frames=x", "--at=1"}},
        SameOption{"AFormBeforeAValue", "at=1&frozen=on", {"--at=1", "--frozen=on"}},
        SameOption{"MomentWithoutAValueAmongOthers", "at&frames=3", {"--at", "--frames=3"}},
        SameOption{"All", "at=06-21-2026+09:30:00&frozen&frames=300&fps=12.5&mute",
                   {"--at=06-21-2026 09:30:00", "--frozen", "--frames=300", "--fps=12.5",
                    "--mute"}}),
    // clang-format on
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace pelmorin
