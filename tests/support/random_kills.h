// Kills the headless chart at random moments while it writes a file through
// an option (--snapshot=, --record=), and checks what each kill leaves under
// the file's name: nothing, the earlier file, or a whole new one.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/run_program.h"
#include "tests/support/signal_ready.h"

namespace pelmorin::testing {

struct KilledWriter {
  std::string option;                             // "--snapshot=" or "--record="
  std::string path;                               // the file it writes
  std::string earlier;                            // a whole file from an earlier run
  std::function<bool(const std::string&)> whole;  // these bytes are a whole file
  std::function<void()> clearFolder;              // what a killed run left beside it
};

// SIGKILL from before main to many frames in (`latestUs`): a killed chart
// never ends the way that writes the file, and leaves nothing beside it.
inline void expectKillsAtAnyMomentLeaveNoFile(const KilledWriter& w, int latestUs) {
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayUs(0, latestUs);
  for (int i = 0; i < 40; ++i) {
    w.clearFolder();
    const bool keepEarlier = i % 2 == 1;
    if (keepEarlier) std::ofstream(w.path, std::ios::binary) << w.earlier;
    const int delay = delayUs(random);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", run " + std::to_string(i) + ", killed after " +
                 std::to_string(delay) + " us");
    RunningChart chart = spawnChart({"--display=headless", "--fps=max", w.option + w.path});
    ASSERT_GT(chart.pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    kill(chart.pid, SIGKILL);
    const auto run = awaitChart(chart, std::chrono::seconds(10));
    ASSERT_TRUE(run);
    EXPECT_EQ(run->signal, SIGKILL);
    if (keepEarlier) EXPECT_EQ(fileBytes(w.path), w.earlier);
    else EXPECT_FALSE(std::filesystem::exists(w.path));
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(w.path).parent_path()))
      EXPECT_EQ(entry.path(), w.path) << "left beside the target";
  }
}

// SIGTERM after some frames (up to `framesUs`), then SIGKILL at once or
// after a delay spread evenly over the orders of magnitude, so that many
// kills fall inside the last writes: the file is the earlier one or whole.
// Emulated, the chart writes ten times slower, and the delays reach as far.
inline void expectKillsWhileFinishingLeaveNoPart(const KilledWriter& w, int framesUs) {
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  const double longestDelayUs = emulated() ? 500'000 : 50'000;
  std::uniform_real_distribution<double> logDelayUs(0, std::log(longestDelayUs));
  std::uniform_int_distribution<int> framesDelayUs(0, framesUs);
  int written = 0;
  for (int i = 0; i < 60; ++i) {
    w.clearFolder();
    const bool keepEarlier = i % 3 == 2;
    if (keepEarlier) std::ofstream(w.path, std::ios::binary) << w.earlier;
    const int delay = i % 10 == 0 ? 0 : static_cast<int>(std::exp(logDelayUs(random)));
    SCOPED_TRACE("seed " + std::to_string(seed) + ", run " + std::to_string(i) + ", killed " +
                 std::to_string(delay) + " us after SIGTERM");
    RunningChart chart = spawnChart({"--display=headless", "--fps=max", w.option + w.path});
    ASSERT_GT(chart.pid, 0);
    ASSERT_TRUE(waitUntilCatching(chart.pid, SIGTERM, std::chrono::seconds(10)));
    std::this_thread::sleep_for(std::chrono::microseconds(framesDelayUs(random)));
    kill(chart.pid, SIGTERM);
    if (delay > 0) std::this_thread::sleep_for(std::chrono::microseconds(delay));
    kill(chart.pid, SIGKILL);
    const auto run = awaitChart(chart, std::chrono::seconds(10));
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->signal == SIGKILL || run->signal == SIGTERM) << run->signal;
    if (!std::filesystem::exists(w.path)) {
      EXPECT_FALSE(keepEarlier) << "the earlier file was removed";
      continue;
    }
    const std::string now = fileBytes(w.path);
    if (now == w.earlier) continue;
    EXPECT_TRUE(w.whole(now)) << "a broken file of " << now.size() << " bytes";
    ++written;
  }
  EXPECT_GT(written, 0) << "no run got as far as writing its file: the kills tested nothing";
}

}  // namespace pelmorin::testing
