/*
 * Exercises OutputBuffer on the write end of a pipe, with each test playing the terminal at the
 * read end. The fixture opens a fresh pipe per test, and a test either reads it slowly, never
 * reads it or closes it. From that come the outcomes checked: bytes kept in order, bytes dropped
 * once the reader is gone, and bytes left waiting when the end is asked for.
 */
#include "present/terminal/output_buffer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <future>
#include <string>

namespace pelmorin {
namespace {

using namespace std::chrono_literals;

const OutputBuffer::EndAsked never = [] { return false; };

// A pipe standing for a terminal that takes only what its buffer holds.
class SlowTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // O_NONBLOCK covers both ends: a full pipe refuses a write instead of blocking, and an empty
    // one makes readAll() stop with -1.
    ASSERT_EQ(pipe2(fds_, O_NONBLOCK | O_CLOEXEC), 0);
    buffer_.setFd(fds_[1]);
  }
  void TearDown() override {
    for (const int fd : fds_)
      if (fd >= 0) close(fd);
  }
  std::string readAll() {
    std::string bytes;
    char chunk[65536];
    ssize_t n;
    while ((n = read(fds_[0], chunk, sizeof chunk)) > 0)
      bytes.append(chunk, static_cast<std::size_t>(n));
    return bytes;
  }

  // -1 marks an end that is not open, so TearDown never closes a descriptor twice.
  int fds_[2] = {-1, -1};
  OutputBuffer buffer_;
};

TEST_F(SlowTerminal, WhatItCannotTakeWaitsAndGoesLaterInOrder) {
  const std::string frame(1 << 20, 'x');
  buffer_.append(frame);
  buffer_.append("end");
  EXPECT_TRUE(buffer_.writeWaiting(never));
  EXPECT_GT(buffer_.waitingBytes(), 0u) << "a megabyte is more than a pipe holds";
  EXPECT_FALSE(buffer_.drain(20ms, never)) << "nobody reads";
  std::string read;
  while (buffer_.waitingBytes() > 0) {
    read += readAll();
    buffer_.writeWaiting(never);
  }
  // The last writeWaiting() may empty the buffer into the pipe after the loop's last read.
  read += readAll();
  EXPECT_EQ(read, frame + "end");
}

TEST_F(SlowTerminal, AVanishedTerminalIsGoneAndTakesNothingMore) {
  // By default, writing to a pipe without a reader would kill the test process; ignored, the write
  // fails with EPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  close(fds_[0]);
  fds_[0] = -1;
  buffer_.append("frame");
  EXPECT_FALSE(buffer_.writeWaiting(never));
  EXPECT_TRUE(buffer_.gone());
  buffer_.append("more");
  EXPECT_EQ(buffer_.waitingBytes(), 0u);
}

TEST_F(SlowTerminal, WriteAllGivesUpOnceTheEndIsAsked) {
  buffer_.append(std::string(1 << 20, 'y'));
  EXPECT_TRUE(buffer_.writeAll([] { return true; }));
  EXPECT_FALSE(buffer_.gone()) << "the rest waits for the way out";
  EXPECT_GT(buffer_.waitingBytes(), 0u);
}

// A terminal that takes nothing: the write gives up, as promised, after
// about a second, not at once and not never. Should it never give up, the
// reader goes away so that the test can end.
TEST_F(SlowTerminal, WriteAllGivesUpOnATerminalThatTakesNothing) {
  std::signal(SIGPIPE, SIG_IGN);
  buffer_.append(std::string(1 << 20, 'z'));
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  auto written = std::async(std::launch::async, [&] { return buffer_.writeAll(never); });
  const bool ended = written.wait_for(10s) == std::future_status::ready;
  const auto took = Clock::now() - start;
  if (!ended) {
    close(fds_[0]);
    fds_[0] = -1;
  }
  // Joins the writer before buffer_ is looked at from this thread.
  const bool result = written.get();
  ASSERT_TRUE(ended) << "still writing after 10 s";
  EXPECT_FALSE(result);
  EXPECT_TRUE(buffer_.gone());
  EXPECT_EQ(buffer_.waitingBytes(), 0u);
  EXPECT_GE(took, 500ms) << "gave up before the terminal had its second";
}

}  // namespace
}  // namespace pelmorin
