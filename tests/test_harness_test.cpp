// The tests' own ways of starting the chart, where a fault would not show as
// a failing test but as charts left running or a test that waits forever.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

#include "tests/support/run_program.h"
#include "tests/support/signal_ready.h"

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

}  // namespace
}  // namespace pelmorin
