// The terminal presenter against terminals whose answers a real link or a
// careless terminal makes odd: sizes beyond any screen, answers cut in
// pieces, late or no longer coming. None may hang the chart, eat memory,
// end it or leave anything behind.
#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <string>

#include "present/terminal/output.h"
#include "present/terminal/session.h"
#include "tests/support/presenter_loop.h"
#include "tests/support/pty_harness.h"

namespace pelmorin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::PtyChild;

const std::string frameEnd(endSynchronizedOutput);

struct HugeCase {
  const char* name;
  int cellWidth;
  int cellHeight;
  int columns;
  int rows;
  bool kitty;  // the terminal shows kitty images, else sixel
  Graphics asked;
};

void PrintTo(const HugeCase& c, std::ostream* out) { *out << c.name; }

class HugeSizes : public ::testing::TestWithParam<HugeCase> {};

// The pty's own pixel size is 0, as in tmux and over ssh, so only the
// answer says how large a cell is.
TEST_P(HugeSizes, EndWithinASecondOfEscapeInLittleMemory) {
  const HugeCase& c = GetParam();
  testing::TerminalPersona persona = c.kitty ? testing::kittyTerminal() : testing::sixelTerminal();
  persona.pixelsInWindowSize = false;
  persona.cellWidth = c.cellWidth;
  persona.cellHeight = c.cellHeight;
  PresenterOptions options;
  options.graphics = c.asked;
  options.framesPerSecond = 30;
  PtyChild child = testing::startInPty(
      c.columns, c.rows, [options](int fd) { return testing::frameLoop(fd, options, -1, true); },
      persona);
  ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 5s));
  testing::readUntil(
      child, [](const std::string&) { return false; }, 300ms);
  const Clock::time_point escape = Clock::now();
  testing::writeToChild(child, "\x1b");
  const auto status = testing::waitForExit(child, 10s);
  const double seconds = std::chrono::duration<double>(Clock::now() - escape).count();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == testing::endedByEscape);
  EXPECT_LT(seconds, 1.0) << "from Escape to the end";
  EXPECT_LT(child.usage.ru_maxrss, 50 * 1024) << "kB at most";
  EXPECT_TRUE(child.output.ends_with(terminalLeaveSequence));
}

INSTANTIATE_TEST_SUITE_P(Answers, HugeSizes,
                         // clang-format off
    ::testing::Values(
        HugeCase{"kittyCellBeyondAnyScreen", 99999, 99999, 80, 25, true, Graphics::automatic},
        HugeCase{"kittyCellBeyondAnyScreenByName", 99999, 99999, 80, 25, true, Graphics::kitty},
        HugeCase{"sixelCellOfTenThousand", 10000, 10000, 80, 25, false, Graphics::automatic},
        HugeCase{"kittyLargestCellOnAWideScreen", 256, 256, 300, 100, true, Graphics::kitty},
        HugeCase{"sixelLargestCellOnAWideScreen", 256, 256, 300, 100, false, Graphics::sixel}),
                         // clang-format on
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace pelmorin
