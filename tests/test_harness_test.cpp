// The tests' own ways of starting the chart, where a fault would not show as
// a failing test but as charts left running or a test that waits forever.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

#include "tests/support/run_program.h"
#include "tests/support/signal_ready.h"
#include "tests/support/terminal_left.h"

namespace pelmorin {
namespace {

using namespace std::chrono_literals;

// A test that fails between starting a chart and waiting for it must not
// leave it drawing at full speed behind it.
TEST(TestHarness, AChartATestLeavesIsKilled) {
  pid_t pid = -1;
  {
    testing::RunningChart chart =
        testing::spawnChart({"--display=headless", "--fps=max", "--at=06-21-2026 12:00:00"});
    ASSERT_GT(chart.pid, 0);
    pid = chart.pid;
    ASSERT_TRUE(testing::waitUntilCatching(pid, SIGTERM, 10s));
  }
  errno = 0;
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH) << "the chart still runs";
}

// The terminal model the restore tests rest on: each way of leaving a
// terminal wrong, written out here rather than taken from the presenter,
// must show as a state other than the one found.
TEST(TerminalModel, SeesEveryWayATerminalIsLeftWrong) {
  const std::string enter = "\x1b[?1049h\x1b[?25l\x1b[?7l";
  const std::string frame =
      "\x1b[?2026h\x1b[2J\x1b[3;5H\x1b[1;38;5;208;44mchart\x1b[7m\xe2\x96\x80\x1b[?2026l";
  struct Case {
    const char* name;
    std::string written;
    bool leftAsFound;
  };
  const auto leaving = [&](std::string_view leave, std::string_view before = {}) {
    return std::string(enter)
        .append(before.empty() ? std::string_view(frame) : before)
        .append(leave);
  };
  // clang-format off
  const Case cases[] = {
      {"everything undone", leaving("\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h\x1b[?1049l"), true},
      {"auto-wrap left off", leaving("\x1b[0m\x1b[2J\x1b[H\x1b[?7l\x1b[?25h\x1b[?1049l"), false},
      {"auto-wrap never set back", leaving("\x1b[0m\x1b[2J\x1b[H\x1b[?25h\x1b[?1049l"), false},
      {"the cursor hidden", leaving("\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?1049l"), false},
      {"the pen left set", leaving("\x1b[2J\x1b[H\x1b[?7h\x1b[?25h\x1b[?1049l"), false},
      {"the pen half reset", leaving("\x1b[22;27m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h\x1b[?1049l"), false},
      {"on the alternate screen", leaving("\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h"), false},
      {"not cleared for a screen without one",
       leaving("\x1b[0m\x1b[H\x1b[?7h\x1b[?25h\x1b[?1049l"), false},
      {"the cursor not taken home", leaving("\x1b[0m\x1b[2J\x1b[?7h\x1b[?25h\x1b[?1049l"), false},
      {"a frame left open",
       leaving("\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h\x1b[?1049l", "\x1b[?2026h"), false},
      {"an image left open",
       leaving("\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h\x1b[?1049l", "\x1b_Ga=T,m=1;AAAA"), false},
      {"text after leaving",
       leaving("\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h\x1b[?1049lbye"), false},
      {"a sequence cut short", leaving("\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h\x1b[?1049"), false},
      {"mouse reports left on",
       leaving("\x1b[?1000h\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h\x1b[?1049l"), false},
      {"line drawing left designated",
       leaving("\x1b(0\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h\x1b[?1049l"), false},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<bool>(testing::leftAsFound(c.written, 80, 25)), c.leftAsFound) << c.name;
}

// Fed a byte at a time, the model sees what it sees fed at once.
TEST(TerminalModel, TakesSequencesSplitAnywhere) {
  const std::string written =
      "\x1b[?1049h\x1b[?25l\x1b_Gm=1;AAAA\x1b\\\x1b[31m\xe2\x96\x80\x1b[0m\x1b[?25h";
  testing::TerminalModel whole(80, 25);
  whole.feed(written);
  testing::TerminalModel bytes(80, 25);
  for (const char ch : written) bytes.feed(std::string_view(&ch, 1));
  EXPECT_EQ(bytes.state(), whole.state());
  EXPECT_EQ(bytes.shown(), whole.shown());
  EXPECT_EQ(bytes.state().modes.at(1049), true);
  EXPECT_EQ(whole.shown()[0].substr(0, 2), "? ");
}

}  // namespace
}  // namespace pelmorin
