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
#include "tests/support/random_kills.h"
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
testing::KilledWriter killedSnapshot(const std::string& path, std::function<void()> clear) {
  return {"--snapshot=", path, fileBytes(path),
          [](const std::string& bytes) { return testing::readIndexedPngBytes(bytes).has_value(); },
          std::move(clear)};
}

TEST_F(HeadlessEnd, KillAtAnyMomentLeavesNoSnapshotOrTheEarlierOne) {
  // A whole picture from an earlier run, which a killed run must leave alone.
  ASSERT_EQ(writeEarlierPicture(), 0);
  ASSERT_TRUE(wholePng(snapshot_));
  testing::expectKillsAtAnyMomentLeaveNoFile(killedSnapshot(snapshot_, [this] { clearFolder(); }),
                                             60'000);
}

TEST_F(HeadlessEnd, KillWhileTheSnapshotIsWrittenLeavesNoPartOfOne) {
  ASSERT_EQ(writeEarlierPicture(), 0);
  testing::expectKillsWhileFinishingLeaveNoPart(
      killedSnapshot(snapshot_, [this] { clearFolder(); }), 20'000);
}

}  // namespace
}  // namespace pelmorin
