// The chart program itself on a pseudo-terminal: every way it can end must
// leave the terminal exactly as it found it, with the documented exit status
// and its snapshot written.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "app/frame_loop.h"
#include "present/terminal/output.h"
#include "present/terminal/session.h"
#include "tests/support/picture_text.h"
#include "tests/support/png_reader.h"
#include "tests/support/pty_harness.h"

namespace pelmorin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::PtyChild;

const std::string frameEnd(endSynchronizedOutput);
const std::string enterSequence(terminalEnterSequence);
const std::string leaveSequence(terminalLeaveSequence);
const std::string title = chartTitle;

// Replaces the calling child with the chart, on a fixed moment and with no
// display or sound device to depend on (nor a sound library printing over
// the screen).
int execChart(const std::vector<std::string>& options) {
  std::vector<std::string> arguments = {PELMORIN_CHART_BINARY, "--at=06-21-2026 12:00:00",
                                        "--frozen"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  execv(argv[0], argv.data());
  return 127;
}

PtyChild startChart(const std::vector<std::string>& options, int columns = 100, int rows = 30) {
  return testing::startInPty(columns, rows, [options](int) { return execChart(options); });
}

std::string lastBytes(const std::string& output) {
  return ::testing::PrintToString(
      output.substr(output.size() - std::min<std::size_t>(output.size(), 40)));
}

// What a run must leave behind: the modes it found, and a screen with the
// alternate screen left, the cursor shown and auto-wrap back on.
void expectTerminalPutBack(PtyChild& chart) {
  const termios after = testing::modesNow(chart);
  EXPECT_EQ(after.c_iflag, chart.before.c_iflag);
  EXPECT_EQ(after.c_oflag, chart.before.c_oflag);
  EXPECT_EQ(after.c_cflag, chart.before.c_cflag);
  EXPECT_EQ(after.c_lflag, chart.before.c_lflag);
  EXPECT_TRUE(
      std::equal(std::begin(after.c_cc), std::end(after.c_cc), std::begin(chart.before.c_cc)));

  const std::string& output = chart.output;
  EXPECT_TRUE(output.ends_with(leaveSequence)) << "ends with: " << lastBytes(output);
  for (const auto& [set, reset] :
       {std::pair{"\x1b[?1049h", "\x1b[?1049l"}, std::pair{"\x1b[?25l", "\x1b[?25h"},
        std::pair{"\x1b[?7l", "\x1b[?7h"}}) {
    ASSERT_NE(output.find(set), std::string::npos) << ::testing::PrintToString(std::string(set));
    EXPECT_GT(output.rfind(reset), output.rfind(set))
        << ::testing::PrintToString(std::string(reset));
  }
}

void expectRawWhileRunning(const PtyChild& chart) {
  const termios running = testing::modesNow(chart);
  EXPECT_FALSE(running.c_lflag & (ICANON | ECHO));
  EXPECT_TRUE(running.c_lflag & ISIG) << "Ctrl+C and Ctrl+Z stay signals";
}

// The chart drawn in full: the screen cleared, then its title and clock as text.
void expectWholeChart(const std::string& output) {
  EXPECT_NE(output.find(clearScreenSequence), std::string::npos);
  EXPECT_NE(output.find(title), std::string::npos);
  EXPECT_NE(output.find("12 hrs"), std::string::npos);
  EXPECT_NE(output.find("\xe2\x96"), std::string::npos) << "its lines as blocks";
}

class ChartInATerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pelmorin-pty-XXXXXX";
    folder_ = mkdtemp(pattern);
    snapshot_ = folder_ + "/chart.png";
  }
  void TearDown() override { fs::remove_all(folder_); }

  void expectSnapshotWritten() const {
    const auto png = testing::readIndexedPng(snapshot_);
    ASSERT_TRUE(png) << "no picture at " << snapshot_;
    EXPECT_EQ(testing::rowText(png->picture, 1, 1, static_cast<int>(title.size()), 15), title);
    EXPECT_EQ(testing::rowText(png->picture, 23, 58, 11, 15), "21 JUN 2026");
  }

  std::string folder_;
  std::string snapshot_;
};

struct WayOut {
  const char* name;
  std::vector<std::string> options;
  std::function<void(PtyChild&)> act;  // what ends it, once it has drawn a frame
  int exitStatus;                      // or -1 when it dies of `signal`
  int signal;
};

std::function<void(PtyChild&)> typing(std::string bytes) {
  return [bytes](PtyChild& chart) { testing::writeToChild(chart, bytes); };
}

std::function<void(PtyChild&)> sending(int signal) {
  return [signal](PtyChild& chart) { kill(chart.pid, signal); };
}

class TerminalEnding : public ChartInATerminal, public ::testing::WithParamInterface<WayOut> {};

TEST_P(TerminalEnding, EndsAsDocumentedWithTheTerminalPutBackAndTheSnapshotWritten) {
  const WayOut& c = GetParam();
  std::vector<std::string> options = {"--display=terminal", "--snapshot=" + snapshot_};
  options.insert(options.end(), c.options.begin(), c.options.end());
  PtyChild chart = startChart(options);
  ASSERT_GT(chart.pid, 0);
  ASSERT_TRUE(testing::readUntilContains(chart, frameEnd, 10s)) << chart.output;
  EXPECT_EQ(chart.output.rfind(enterSequence, 0), 0u) << "nothing before the session starts";
  expectWholeChart(chart.output);
  if (c.act) expectRawWhileRunning(chart);  // a frame limit may have ended it already

  if (c.act) c.act(chart);
  const auto status = testing::waitForExit(chart, 10s);
  ASSERT_TRUE(status) << "still running";
  if (c.exitStatus >= 0) {
    ASSERT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), c.exitStatus);
  } else {
    ASSERT_TRUE(WIFSIGNALED(*status)) << *status;
    EXPECT_EQ(WTERMSIG(*status), c.signal);
  }
  expectTerminalPutBack(chart);
  expectSnapshotWritten();
}

INSTANTIATE_TEST_SUITE_P(Endings, TerminalEnding,
                         // clang-format off
    ::testing::Values(WayOut{"escape", {}, typing("\x1b"), 0, 0},
                      WayOut{"frameLimit", {"--frames=30"}, nullptr, 0, 0},
                      WayOut{"ctrlC", {}, typing("\x03"), -1, SIGINT},
                      WayOut{"interrupt", {}, sending(SIGINT), -1, SIGINT},
                      WayOut{"terminate", {}, sending(SIGTERM), -1, SIGTERM},
                      WayOut{"hangUp", {}, sending(SIGHUP), -1, SIGHUP}),
                         // clang-format on
                         [](const auto& test) { return std::string(test.param.name); });

struct StopCase {
  const char* name;
  std::function<void(PtyChild&, pid_t job)> stop;
};

class TerminalSuspend : public ChartInATerminal, public ::testing::WithParamInterface<StopCase> {};

TEST_P(TerminalSuspend, StopsWithTheTerminalPutBackThenResumesInFull) {
  const StopCase& c = GetParam();
  PtyChild chart = testing::startInPty(100, 30, [](int report) {
    return testing::runAsForegroundJob(report, [] { return execChart({"--display=terminal"}); });
  });
  ASSERT_GT(chart.pid, 0);
  const pid_t job = std::stoi("0" + testing::readReportLine(chart));
  ASSERT_GT(job, 0);
  ASSERT_TRUE(testing::readUntilContains(chart, frameEnd, 10s)) << chart.output;

  c.stop(chart, job);
  ASSERT_TRUE(testing::readUntil(
      chart,
      [&](const std::string& output) {
        return output.ends_with(leaveSequence) && testing::processState(job) == 'T';
      },
      10s))
      << "state " << testing::processState(job) << ", output ends with " << lastBytes(chart.output);
  expectTerminalPutBack(chart);  // while it is stopped

  testing::clearOutput(chart);
  kill(-job, SIGCONT);  // as fg does
  ASSERT_TRUE(testing::readUntilContains(chart, frameEnd, 10s)) << chart.output;
  EXPECT_EQ(chart.output.rfind(enterSequence, 0), 0u);
  expectWholeChart(chart.output);
  expectRawWhileRunning(chart);

  testing::writeToChild(chart, "\x1b");
  const auto status = testing::waitForExit(chart, 10s);
  ASSERT_TRUE(status) << "still running after Escape";
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 0) << "the job's status, or 100 plus its signal";
  expectTerminalPutBack(chart);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, TerminalSuspend,
    // clang-format off
    ::testing::Values(
        StopCase{"ctrlZ", [](PtyChild& chart, pid_t) { testing::writeToChild(chart, "\x1a"); }},
        StopCase{"stopSignal", [](PtyChild&, pid_t job) { kill(job, SIGTSTP); }}),
    // clang-format on
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ChartInATerminal, ShrinkingShowsTheSizeNeededAndGrowingRedrawsInFull) {
  PtyChild chart = startChart({"--display=terminal"});
  ASSERT_GT(chart.pid, 0);
  ASSERT_TRUE(testing::readUntilContains(chart, frameEnd, 10s)) << chart.output;
  const auto since = [&](std::size_t mark) { return chart.output.substr(mark); };

  const std::size_t shrunk = chart.output.size();
  const winsize small{20, 60, 0, 0};
  ioctl(chart.master, TIOCSWINSZ, &small);
  const std::string message = "needs 80 x 25; this terminal is 60 x 20";
  ASSERT_TRUE(testing::readUntil(
      chart, [&](const std::string&) { return since(shrunk).find(message) != std::string::npos; },
      10s))
      << since(shrunk);
  EXPECT_EQ(since(shrunk).find(title), std::string::npos) << "no chart squeezed into it";

  const std::size_t grown = chart.output.size();
  const winsize large{30, 100, 0, 0};
  ioctl(chart.master, TIOCSWINSZ, &large);
  ASSERT_TRUE(testing::readUntil(
      chart, [&](const std::string&) { return since(grown).find(frameEnd) != std::string::npos; },
      10s))
      << since(grown);
  expectWholeChart(since(grown));
  EXPECT_NE(since(grown).find("\x1b[3;11H"), std::string::npos) << "centred in 100 x 30";

  testing::writeToChild(chart, "\x1b");
  const auto status = testing::waitForExit(chart, 10s);
  ASSERT_TRUE(status) << "still running after Escape";
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  expectTerminalPutBack(chart);
}

class TerminalInputFromAPipe : public ::testing::TestWithParam<const char*> {};

TEST_P(TerminalInputFromAPipe, RefusesWithOneLineAndLeavesTheTerminalAlone) {
  const std::string display = GetParam();
  // Standard output is still the terminal; standard error goes to the report.
  PtyChild chart = testing::startInPty(100, 30, [display](int report) {
    int input[2];
    if (pipe(input) != 0) return 126;
    dup2(input[0], STDIN_FILENO);
    close(input[0]);
    close(input[1]);
    dup2(report, STDERR_FILENO);
    close(report);
    return execChart({display});
  });
  ASSERT_GT(chart.pid, 0);
  const auto status = testing::waitForExit(chart, 10s);
  ASSERT_TRUE(status) << "still running";
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 1) << "the chart cannot be shown";
  const std::string said = testing::readReport(chart);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_TRUE(said.ends_with("\n")) << said;
  EXPECT_NE(said.find("terminal"), std::string::npos) << said;
  EXPECT_EQ(chart.output.find('\x1b'), std::string::npos) << ::testing::PrintToString(chart.output);
  EXPECT_TRUE(testing::sameModes(testing::modesNow(chart), chart.before));
}

INSTANTIATE_TEST_SUITE_P(Displays, TerminalInputFromAPipe,
                         ::testing::Values("--display=terminal", "--display=auto"),
                         [](const auto& test) {
                           return std::string(test.param).substr(std::string("--display=").size());
                         });

}  // namespace
}  // namespace pelmorin
