// Stop signals as a user sends them: one ends the chart at any moment, even
// while it connects to a display that never answers, with its files kept;
// and one ignored when the chart started (nohup) stays ignored.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/gif_reader.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/signal_ready.h"
#include "tests/support/virtual_display.h"

namespace pelmorin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An X display whose socket takes connections and never says a word: the
// X library waits on it for ever.
class SilentDisplay {
 public:
  SilentDisplay() {
    fs::create_directories("/tmp/.X11-unix");
    for (int number = 700 + getpid() % 200; number < 1700 && fd_ < 0; number += 7) {
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
      if (fs::exists(path)) continue;
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
      if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          listen(fd, 8) == 0) {
        fd_ = fd;
        path_ = path;
        name_ = std::to_string(number);
        name_.insert(name_.begin(), ':');
      } else {
        close(fd);
      }
    }
  }
  ~SilentDisplay() {
    if (fd_ < 0) return;
    close(fd_);
    unlink(path_.c_str());
  }
  const std::string& name() const { return name_; }

 private:
  int fd_ = -1;
  std::string path_, name_;
};

struct HungCase {
  const char* name;
  int signal;
  testing::Environment environment;  // besides DISPLAY
};

void PrintTo(const HungCase& c, std::ostream* out) { *out << c.name; }

class StopWhileTheDisplayOpens : public ::testing::TestWithParam<HungCase> {
 protected:
  testing::TemporaryFolder folder_{"hung"};
  const std::string gif_ = folder_.file("r.gif"), png_ = folder_.file("s.png");
};

TEST_P(StopWhileTheDisplayOpens, EndsWithinASecondByThatSignalWithItsFilesWritten) {
  const HungCase& c = GetParam();
  SilentDisplay silent;
  ASSERT_FALSE(silent.name().empty()) << "no socket for a silent display";
  testing::Environment environment = c.environment;
  environment.emplace_back("DISPLAY", silent.name());
  testing::RunningChart chart = testing::spawnChart(
      {"--display=window", "--record=" + gif_, "--snapshot=" + png_}, environment);
  ASSERT_GT(chart.pid, 0);
  ASSERT_TRUE(testing::waitUntilCatching(chart.pid, c.signal, 10s));
  std::this_thread::sleep_for(300ms);  // well into the connection
  kill(chart.pid, c.signal);
  const auto run = testing::awaitChart(chart, 1s);
  ASSERT_TRUE(run) << "still connecting a second after the signal";
  EXPECT_EQ(run->signal, c.signal) << "exit status " << run->exitStatus << ": " << run->err;
  EXPECT_EQ(run->err, "");
  EXPECT_TRUE(testing::readIndexedPng(png_)) << "no snapshot";
  EXPECT_TRUE(testing::readGif(gif_)) << "no recording";
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), {}), 2) << "a file is left over";
}

INSTANTIATE_TEST_SUITE_P(
    Displays, StopWhileTheDisplayOpens,
    ::testing::Values(HungCase{"silentServer", SIGTERM, {}},
                      HungCase{"silentServerInterrupted", SIGINT, {}},
                      // The X library reads an endless authority file for ever.
                      HungCase{"endlessAuthority", SIGHUP, {{"XAUTHORITY", "/dev/zero"}}}),
    [](const auto& test) { return std::string(test.param.name); });

// Two stop signals in a row: the chart ends by the one that asked first,
// not by one taken inside the first one's handler. (Signals waiting together
// are delivered lowest number first, so the pairs are in that order.)
TEST(StopSignals, TheFirstIsTheOneTheChartEndsBy) {
  testing::TemporaryFolder folder{"first"};
  for (const auto& [first, second] :
       {std::pair{SIGHUP, SIGINT}, std::pair{SIGINT, SIGTERM}, std::pair{SIGHUP, SIGTERM}}) {
    testing::RunningChart chart = testing::spawnChart(
        {"--display=headless", "--fps=0.05", "--snapshot=" + folder.file("s.png")});
    ASSERT_GT(chart.pid, 0);
    ASSERT_TRUE(testing::waitUntilCatching(chart.pid, second, 10s));
    std::this_thread::sleep_for(100ms);
    kill(chart.pid, first);
    kill(chart.pid, second);
    const auto run = testing::awaitChart(chart, 10s);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->signal, first) << sigabbrev_np(first) << " then " << sigabbrev_np(second);
  }
}

// As under nohup, or after `trap '' HUP`.
void ignoreHangUp() { std::signal(SIGHUP, SIG_IGN); }

// A hang-up sent while the chart runs, which must run on to its last frame.
testing::ProgramRun hungUpWhileItRuns(const std::vector<std::string>& arguments,
                                      const testing::Environment& environment = {}) {
  testing::RunningChart chart =
      testing::spawnChart(arguments, environment, std::nullopt, ignoreHangUp);
  if (chart.pid <= 0) return {};
  const bool ready = testing::waitUntilCatching(chart.pid, SIGTERM, 10s);
  std::this_thread::sleep_for(200ms);
  kill(chart.pid, SIGHUP);
  const auto run = testing::awaitChart(chart, 30s);
  EXPECT_TRUE(ready);
  return run ? *run : testing::ProgramRun{};
}

TEST(IgnoredHangUp, StaysIgnoredHeadless) {
  const auto run = hungUpWhileItRuns({"--display=headless", "--fps=20", "--frames=20"});
  EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal;
  EXPECT_EQ(run.exitStatus, 0) << run.err;
}

TEST(IgnoredHangUp, StaysIgnoredInAWindow) {
  auto x = testing::VirtualDisplay::start(1280, 960, 24);
  if (!x) GTEST_SKIP() << "no Xvfb here";
  const auto run = hungUpWhileItRuns(
      {"--display=window", "--windowed", "--mute", "--fps=20", "--frames=20"}, x->environment());
  EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal;
  EXPECT_EQ(run.exitStatus, 0) << run.err;
}

}  // namespace
}  // namespace pelmorin
