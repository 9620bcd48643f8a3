// The headless chart ended from outside: a stop signal still leaves the
// whole picture behind, and a kill, whenever it comes, never leaves part of
// one under the snapshot's name.
#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "app/frame_loop.h"
#include "tests/support/files.h"
#include "tests/support/picture_text.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/signal_ready.h"

namespace pelmorin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A whole picture: every chunk to IEND, checksums included, nothing after.
bool wholePng(const std::string& path) { return testing::readIndexedPng(path).has_value(); }

using testing::fileBytes;

class HeadlessEnd : public ::testing::Test {
 protected:
  // Empties the folder of what a killed run may have left beside the picture.
  void clearFolder() const {
    for (const auto& entry : fs::directory_iterator(folder_)) fs::remove_all(entry.path());
  }

  // A picture no run in a test draws: a new one is told from it by its bytes.
  int writeEarlierPicture() const {
    testing::RunningChart chart =
        testing::spawnChart({"--display=headless", "--at=01-01-2000", "--frozen", "--frames=3",
                             "--snapshot=" + snapshot_});
    const auto run = testing::awaitChart(chart, 30s);
    return run ? run->exitStatus : -1;
  }

  testing::TemporaryFolder temporary_{"ways"};
  const std::string folder_ = temporary_.path().string();
  const std::string snapshot_ = temporary_.file("chart.png");
};

struct StopCase {
  const char* name;
  int signal;
  const char* fps;
};

void PrintTo(const StopCase& c, std::ostream* out) {
  *out << c.name << " (" << sigabbrev_np(c.signal) << ", " << c.fps << ")";
}

class HeadlessStopSignal : public HeadlessEnd, public ::testing::WithParamInterface<StopCase> {};

TEST_P(HeadlessStopSignal, WritesTheWholeSnapshotAndEndsByThatSignal) {
  const StopCase c = GetParam();
  testing::RunningChart chart =
      testing::spawnChart({"--display=headless", std::string("--fps=") + c.fps,
                           "--at=06-21-2026 12:00:00", "--frozen", "--snapshot=" + snapshot_});
  ASSERT_GT(chart.pid, 0);
  const bool ready = testing::waitUntilCatching(chart.pid, c.signal, 10s);
  std::this_thread::sleep_for(50ms);  // some frames, or well into a long one
  kill(chart.pid, c.signal);
  // Even a twenty-second frame gives way to the signal at once.
  const auto run = testing::awaitChart(chart, 10s);
  ASSERT_TRUE(ready) << "never took the signal over";
  ASSERT_TRUE(run) << "still running after the signal";
  EXPECT_EQ(run->signal, c.signal) << "exit status " << run->exitStatus;
  EXPECT_EQ(run->err, "");

  ASSERT_TRUE(wholePng(snapshot_));
  const auto png = testing::readIndexedPng(snapshot_);
  ASSERT_TRUE(png);
  const std::string title = chartTitle;
  EXPECT_EQ(testing::rowText(png->picture, 1, 1, static_cast<int>(title.size()), 15), title);
  EXPECT_EQ(testing::rowText(png->picture, 2, 67, 6, 15), "12 hrs");
  EXPECT_EQ(testing::rowText(png->picture, 23, 58, 11, 15), "21 JUN 2026");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), {}), 1) << "a temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Signals, HeadlessStopSignal,
                         // clang-format off
    ::testing::Values(StopCase{"terminate", SIGTERM, "max"}, StopCase{"interrupt", SIGINT, "max"},
                      StopCase{"hangUp", SIGHUP, "max"},
                      StopCase{"terminateInALongFrame", SIGTERM, "0.05"},
                      StopCase{"interruptInALongFrame", SIGINT, "0.05"}),
                         // clang-format on
                         [](const auto& test) { return std::string(test.param.name); });

// What a killed run left under the snapshot's name: nothing, or a whole PNG.
// `previous` is the whole picture that was there before the run, or "".
::testing::AssertionResult nothingOrWhole(const std::string& path, const std::string& previous,
                                          bool& written) {
  written = false;
  if (!fs::exists(path)) {
    if (previous.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the earlier picture was removed";
  }
  if (!wholePng(path))
    return ::testing::AssertionFailure()
           << "a broken picture of " << fs::file_size(path) << " bytes";
  written = fileBytes(path) != previous;
  return ::testing::AssertionSuccess();
}

TEST_F(HeadlessEnd, KillAtAnyMomentLeavesNoSnapshotOrTheEarlierOne) {
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayUs(0, 60'000);  // from before main to many frames in
  // A whole picture from an earlier run, which a killed run must leave alone.
  ASSERT_EQ(writeEarlierPicture(), 0);
  const std::string earlier = fileBytes(snapshot_);
  ASSERT_TRUE(wholePng(snapshot_));

  for (int i = 0; i < 40; ++i) {
    clearFolder();
    const bool keepEarlier = i % 2 == 1;
    if (keepEarlier) std::ofstream(snapshot_, std::ios::binary) << earlier;
    const int delay = delayUs(random);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", run " + std::to_string(i) + ", killed after " +
                 std::to_string(delay) + " us");
    testing::RunningChart chart =
        testing::spawnChart({"--display=headless", "--fps=max", "--snapshot=" + snapshot_});
    ASSERT_GT(chart.pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    kill(chart.pid, SIGKILL);
    const auto run = testing::awaitChart(chart, 10s);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->signal, SIGKILL);
    // Killed, it never ends the way that writes the picture.
    if (keepEarlier) EXPECT_EQ(fileBytes(snapshot_), earlier);
    else EXPECT_FALSE(fs::exists(snapshot_));
  }
}

TEST_F(HeadlessEnd, KillWhileTheSnapshotIsWrittenLeavesNoPartOfOne) {
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  // From at once to well after the picture is done, evenly over the orders
  // of magnitude, so that many kills fall inside the write.
  std::uniform_real_distribution<double> logDelayUs(0, std::log(50'000.0));
  std::uniform_int_distribution<int> framesUs(0, 20'000);
  ASSERT_EQ(writeEarlierPicture(), 0);
  const std::string earlier = fileBytes(snapshot_);

  int written = 0;
  for (int i = 0; i < 60; ++i) {
    clearFolder();
    const bool keepEarlier = i % 3 == 2;
    if (keepEarlier) std::ofstream(snapshot_, std::ios::binary) << earlier;
    const int delay = i % 10 == 0 ? 0 : static_cast<int>(std::exp(logDelayUs(random)));
    SCOPED_TRACE("seed " + std::to_string(seed) + ", run " + std::to_string(i) + ", killed " +
                 std::to_string(delay) + " us after SIGTERM");
    testing::RunningChart chart =
        testing::spawnChart({"--display=headless", "--fps=max", "--snapshot=" + snapshot_});
    ASSERT_GT(chart.pid, 0);
    ASSERT_TRUE(testing::waitUntilCatching(chart.pid, SIGTERM, 10s));
    std::this_thread::sleep_for(std::chrono::microseconds(framesUs(random)));
    kill(chart.pid, SIGTERM);
    if (delay > 0) std::this_thread::sleep_for(std::chrono::microseconds(delay));
    kill(chart.pid, SIGKILL);
    const auto run = testing::awaitChart(chart, 10s);
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->signal == SIGKILL || run->signal == SIGTERM) << run->signal;
    bool changed = false;
    EXPECT_TRUE(nothingOrWhole(snapshot_, keepEarlier ? earlier : "", changed));
    written += changed ? 1 : 0;
  }
  EXPECT_GT(written, 0) << "no run got as far as writing its picture: the kills tested nothing";
}

}  // namespace
}  // namespace pelmorin
