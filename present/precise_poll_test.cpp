#include "present/precise_poll.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

namespace pelmorin {
namespace {

using Clock = std::chrono::steady_clock;

// A busy machine can only make the wait longer; a timeout misread as none
// (the fortified ppoll of 32-bit targets) makes it return at once.
TEST(PrecisePoll, WaitsOutItsTimeout) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  pollfd quiet{pipeFds[0], POLLIN, 0};
  const timespec timeout{0, 200'000'000};
  const auto start = Clock::now();
  EXPECT_EQ(precisePoll(&quiet, 1, &timeout, nullptr), 0);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(190));
  // With nothing to watch, as a wait for a deadline alone.
  const auto alone = Clock::now();
  EXPECT_EQ(precisePoll(nullptr, 0, &timeout, nullptr), 0);
  EXPECT_GE(Clock::now() - alone, std::chrono::milliseconds(190));
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST(PrecisePoll, ReturnsAtOnceForWhatIsReady) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  ASSERT_EQ(write(pipeFds[1], "x", 1), 1);
  pollfd ready{pipeFds[0], POLLIN, 0};
  const timespec timeout{60, 0};
  EXPECT_EQ(precisePoll(&ready, 1, &timeout, nullptr), 1);
  EXPECT_TRUE(ready.revents & POLLIN);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

}  // namespace
}  // namespace pelmorin
