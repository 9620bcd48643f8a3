#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "app/frame_loop.h"
#include "platform/picture.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/scripted_io.h"

namespace pelmorin {
namespace {

namespace fs = std::filesystem;

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pelmorin-e2e-XXXXXX";
    folder_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string file(const std::string& name) const { return folder_ + "/" + name; }
  std::size_t filesInFolder() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), {}));
  }

  std::string folder_;
};

// The picture after `frames` frames at a moment, drawn in this process.
Picture pictureAfter(float clockSeconds, const char* date, int frames) {
  testing::ScriptedIo io(clockSeconds, date);
  ChartState state;
  Screen screen;
  startChart(state, screen, io);
  for (int i = 0; i < frames; ++i) runFrame(state, screen, io);
  return screen.picture();
}

TEST_F(EndToEnd, HeadlessSnapshotIsThePictureOfThoseFrames) {
  const struct {
    const char* at;
    float seconds;
    const char* date;
    int frames;
  } cases[] = {
      {"06-21-2026 12:00:00", 43200, "06-21-2026", 1},
      {"01-15-2025 07:30:15.25", 7 * 3600 + 30 * 60 + 15.25f, "01-15-2025", 97},
      {"12-31-2024", 0, "12-31-2024", 2881},
  };
  for (const auto& c : cases) {
    const std::string png = file("chart.png");
    const auto run =
        testing::runChart({"--display=headless", std::string("--at=") + c.at, "--frozen",
                           "--frames=" + std::to_string(c.frames), "--snapshot=" + png});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto read = testing::readIndexedPng(png);
    ASSERT_TRUE(read.has_value()) << c.at;
    EXPECT_TRUE(read->bitDepth == 4 || read->bitDepth == 8);
    ASSERT_GE(read->palette.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(read->palette[i], paletteRgb[i]) << i;
    EXPECT_TRUE(read->picture == pictureAfter(c.seconds, c.date, c.frames)) << c.at;
    EXPECT_EQ(filesInFolder(), 1u) << "no temporary file is left beside the picture";
    fs::remove(png);
  }
}

TEST_F(EndToEnd, HelpAndVersion) {
  const auto help = testing::runChart({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  for (const char* option : {"--display", "--at", "--frozen", "--frames", "--snapshot", "--fps",
                             "--mute", "--windowed", "--sextants", "--help", "--version"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  const auto version = testing::runChart({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out.rfind("pelmorin-chart ", 0), 0u) << version.out;
}

TEST_F(EndToEnd, NoDisplayAndNoTerminalSuggestsHeadless) {
  const auto run = testing::runChart({"--frames=1"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("--display=headless"), std::string::npos) << run.err;
}

TEST_F(EndToEnd, BadOptionsGetOneLineAndStatusTwo) {
  const struct {
    std::vector<std::string> arguments;
    const char* named;  // what the message must name
  } cases[] = {
      {{"--colour=red"}, "--colour"},
      {{"stray"}, "stray"},
      {{"--display=tv"}, "--display"},
      {{"--at=13-01-2026"}, "--at"},
      {{"--at=02-30-2026"}, "--at"},
      {{"--at=02-29-2100"}, "--at"},
      {{"--at=01-01-2026 24:00:00"}, "--at"},
      {{"--at=01-01-2026 23:60:00"}, "--at"},
      {{"--at=ab-cd-efgh"}, "--at"},
      {{"--at=01/01/2026"}, "--at"},
      {{"--at=01-01-2026T10:00:00"}, "--at"},
      {{"--at=01-01-2026 10:00"}, "--at"},
      {{"--at=01-01-2026 10:00:00.5"}, "--at"},
      {{"--at=1-1-2026"}, "--at"},
      {{"--frozen"}, "--frozen"},
      {{"--frames=0"}, "--frames"},
      {{"--frames=-3"}, "--frames"},
      {{"--frames=ten"}, "--frames"},
      {{"--frames=1.5"}, "--frames"},
      {{"--frames="}, "--frames"},
      {{"--fps=0"}, "--fps"},
      {{"--fps=-1"}, "--fps"},
      {{"--fps=fast"}, "--fps"},
      {{"--fps=nan"}, "--fps"},
      {{"--fps=inf"}, "--fps"},
      {{"--snapshot=/nonexistent-folder/x.png"}, "--snapshot"},
      {{"--snapshot=/tmp"}, "--snapshot"},
      {{"--snapshot="}, "--snapshot"},
      {{"--snapshot=/proc/pelmorin.png"}, "--snapshot"},
  };
  for (const auto& c : cases) {
    // The bad option comes last: given twice, an option takes its last value.
    std::vector<std::string> arguments = {"--display=headless", "--frames=1",
                                          "--snapshot=" + file("never.png")};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto run = testing::runChart(arguments);
    EXPECT_EQ(run.exitStatus, 2) << c.arguments.front();
    EXPECT_EQ(run.out, "") << c.arguments.front();
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(filesInFolder(), 0u) << c.arguments.front();
  }
}

TEST_F(EndToEnd, UnwritableSnapshotFolderFailsBeforeTheFirstFrame) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  const std::string locked = file("locked");
  fs::create_directory(locked);
  chmod(locked.c_str(), 0500);
  const auto run =
      testing::runChart({"--display=headless", "--frames=1", "--snapshot=" + locked + "/x.png"});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.err.find("--snapshot"), std::string::npos);
  chmod(locked.c_str(), 0700);
}

}  // namespace
}  // namespace pelmorin
