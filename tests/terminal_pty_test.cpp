// The chart program itself on a pseudo-terminal: it must end on Escape or a
// signal with the terminal exactly as it found it.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/terminal_pty_harness.h"

namespace pelmorin {
namespace {

using namespace std::chrono_literals;
using testing::PtyChild;

const std::string frameEnd = "\x1b[?2026l";

PtyChild startChart() {
  return testing::spawnInPty(100, 30, {PELMORIN_CHART_BINARY, "--display=terminal",
                                       "--at=06-21-2026 12:00:00", "--frozen"});
}

// What a run must leave behind: the modes it found, and a screen with the
// alternate screen left, the cursor shown and auto-wrap back on.
void expectTerminalPutBack(PtyChild& chart) {
  const termios after = testing::modesNow(chart);
  EXPECT_EQ(after.c_iflag, chart.before.c_iflag);
  EXPECT_EQ(after.c_oflag, chart.before.c_oflag);
  EXPECT_EQ(after.c_cflag, chart.before.c_cflag);
  EXPECT_EQ(after.c_lflag, chart.before.c_lflag);
  EXPECT_TRUE(std::equal(std::begin(after.c_cc), std::end(after.c_cc), std::begin(chart.before.c_cc)));

  const std::string& output = chart.output;
  EXPECT_TRUE(output.ends_with("\x1b[?7h\x1b[?25h\x1b[?1049l"))
      << "ends with: " << ::testing::PrintToString(output.substr(output.size() - std::min<std::size_t>(output.size(), 40)));
  for (const auto& [set, reset] : {std::pair{"\x1b[?1049h", "\x1b[?1049l"},
                                   std::pair{"\x1b[?25l", "\x1b[?25h"},
                                   std::pair{"\x1b[?7l", "\x1b[?7h"}}) {
    ASSERT_NE(output.find(set), std::string::npos) << ::testing::PrintToString(std::string(set));
    EXPECT_GT(output.rfind(reset), output.rfind(set)) << ::testing::PrintToString(std::string(reset));
  }
}

TEST(ChartInATerminal, DrawsAndEndsOnEscapeWithStatusZero) {
  PtyChild chart = startChart();
  ASSERT_GT(chart.pid, 0);
  ASSERT_TRUE(testing::readUntilContains(chart, frameEnd, 10s)) << chart.output;
  // The chart's text comes through as characters, its lines as blocks.
  EXPECT_NE(chart.output.find("\xe2\x96"), std::string::npos);
  const termios running = testing::modesNow(chart);
  EXPECT_FALSE(running.c_lflag & (ICANON | ECHO));

  testing::writeToChild(chart, "\x1b");
  const auto status = testing::waitForExit(chart, 10s);
  ASSERT_TRUE(status) << "still running after Escape";
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  expectTerminalPutBack(chart);
}

TEST(ChartInATerminal, TerminateSignalEndsItByThatSignal) {
  PtyChild chart = startChart();
  ASSERT_GT(chart.pid, 0);
  ASSERT_TRUE(testing::readUntilContains(chart, frameEnd, 10s)) << chart.output;

  kill(chart.pid, SIGTERM);
  const auto status = testing::waitForExit(chart, 10s);
  ASSERT_TRUE(status) << "still running after SIGTERM";
  ASSERT_TRUE(WIFSIGNALED(*status)) << *status;
  EXPECT_EQ(WTERMSIG(*status), SIGTERM);
  expectTerminalPutBack(chart);
}

}  // namespace
}  // namespace pelmorin
