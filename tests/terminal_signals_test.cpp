// The chart in a terminal ended by what is not a key: every signal whose
// default ends a process puts the terminal back first and then ends it by
// that signal; a terminal that hangs up (its SIGHUP ignored) ends it with
// status 1; and a tmux client that never ends does not hold the start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

#include "present/terminal/cell_encoder.h"
#include "present/terminal/session.h"
#include "tests/support/files.h"
#include "tests/support/png_reader.h"
#include "tests/support/pty_harness.h"
#include "tests/support/run_program.h"
#include "tests/support/terminal_left.h"
#include "tests/support/under_emulator.h"

namespace pelmorin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::PtyChild;

const std::string frameEnd(endSynchronizedOutput);

// Becomes the chart on a fixed moment in a plain UTF-8 xterm, these
// variables set on top.
int execChart(std::vector<std::string> options, const testing::Environment& environment = {}) {
  options.insert(options.begin(), {"--display=terminal", "--at=06-21-2026 12:00:00", "--frozen"});
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  for (const char* name : {"COLORTERM", "NO_COLOR", "KITTY_WINDOW_ID", "VTE_VERSION",
                           "TERM_PROGRAM", "XTERM_VERSION", "TMUX", "STY"})
    unsetenv(name);
  return testing::execChart(options, environment);
}

// What the chart wrote, without the line qemu's user-mode emulator writes
// on the terminal when the program it runs dies of a signal that dumps core.
std::string writtenByTheChart(const PtyChild& chart) {
  std::string written = chart.everything;
  if (!testing::underEmulator()) return written;
  const std::size_t report = written.rfind("qemu: uncaught target signal ");
  if (report != std::string::npos && written.ends_with("\r\n")) written.erase(report);
  return written;
}

// The modes the chart found, and the screen as a terminal shows it.
void expectTerminalPutBack(PtyChild& chart) {
  EXPECT_TRUE(testing::sameModes(testing::modesNow(chart), chart.before)) << "modes not put back";
  EXPECT_TRUE(testing::leftAsFound(writtenByTheChart(chart), chart.columns, chart.rows));
}

void expectEndedBy(const std::optional<int>& status, int signal) {
  ASSERT_TRUE(status) << "still running";
  ASSERT_TRUE(WIFSIGNALED(*status)) << "exit status " << WEXITSTATUS(*status);
  EXPECT_EQ(WTERMSIG(*status), signal) << sigabbrev_np(WTERMSIG(*status));
}

class SignalWithoutAHandler : public ::testing::TestWithParam<int> {};

// A terminal that answers no query: an answer to a frame's query, on its
// way as the signal comes, would be echoed after the chart's end by the
// terminal put back.
testing::TerminalPersona quietTerminal() {
  testing::TerminalPersona persona;
  persona.attributes.clear();
  persona.answersStatus = false;
  return persona;
}

TEST_P(SignalWithoutAHandler, PutsTheTerminalBackThenEndsByThatSignal) {
  const int signal = GetParam();
  if (signal == SIGRTMAX && testing::underEmulator())
    GTEST_SKIP() << "qemu's user-mode emulator keeps the last real-time signal for itself";
  PtyChild chart = testing::startInPty(
      100, 30, [](int) { return execChart({}); }, quietTerminal());
  ASSERT_GT(chart.pid, 0);
  ASSERT_TRUE(testing::readUntilContains(chart, frameEnd, 10s)) << "no frame drawn";
  kill(chart.pid, signal);
  expectEndedBy(testing::waitForExit(chart, 10s), signal);
  expectTerminalPutBack(chart);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWithoutAHandler,
                         ::testing::Values(SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                           SIGXFSZ, SIGTRAP, SIGSYS, SIGPWR, SIGIO, SIGSTKFLT,
                                           SIGRTMIN, SIGRTMAX, SIGQUIT, SIGSEGV),
                         [](const auto& test) {
                           const int signal = test.param;
                           if (signal >= SIGRTMIN) return "RT" + std::to_string(signal - SIGRTMIN);
                           return std::string(sigabbrev_np(signal));
                         });

// One ignored on entry (`trap '' USR1`) stays ignored.
TEST(SignalWithoutAHandlerIgnored, StaysIgnored) {
  PtyChild chart = testing::startInPty(100, 30, [](int) {
    std::signal(SIGUSR1, SIG_IGN);
    return execChart({"--fps=20", "--frames=20"});
  });
  ASSERT_GT(chart.pid, 0);
  ASSERT_TRUE(testing::readUntilContains(chart, frameEnd, 10s)) << "no frame drawn";
  kill(chart.pid, SIGUSR1);
  const auto status = testing::waitForExit(chart, 10s);
  ASSERT_TRUE(status) << "still running";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by " << sigabbrev_np(WTERMSIG(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  expectTerminalPutBack(chart);
}

// The terminal gone with its SIGHUP ignored (`trap '' HUP`): the display
// went away, which is status 1, its line on a standard error still there,
// and the snapshot written.
TEST(TerminalHangUp, WithTheSignalIgnoredEndsWithStatusOneAndSaysSo) {
  testing::TemporaryFolder folder{"hangup"};
  const std::string png = folder.file("s.png");
  PtyChild chart = testing::startInPty(100, 30, [png](int report) {
    std::signal(SIGHUP, SIG_IGN);
    dup2(report, STDERR_FILENO);
    close(report);
    return execChart({"--snapshot=" + png});
  });
  ASSERT_GT(chart.pid, 0);
  ASSERT_TRUE(testing::readUntilContains(chart, frameEnd, 10s)) << "no frame drawn";
  close(chart.master);
  chart.master = -1;
  const auto status = testing::waitForExit(chart, 10s);
  ASSERT_TRUE(status) << "still running after the hang-up";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by " << sigabbrev_np(WTERMSIG(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  EXPECT_EQ(testing::readReport(chart), "pelmorin-chart: lost the terminal: it hung up\n");
  EXPECT_TRUE(testing::readIndexedPng(png)) << "no snapshot";
}

// A `tmux` that closes its output and never ends, which notes its pid in
// the file TMUX_STARTED names once it has started.
class StuckTmux {
 public:
  StuckTmux() {
    const fs::path script = folder_.path() / "tmux";
    std::ofstream(script)
        << "#!/bin/sh\necho $$ > \"$TMUX_STARTED.new\"\n"
           "mv \"$TMUX_STARTED.new\" \"$TMUX_STARTED\"\nexec >&-\nexec sleep 30\n";
    chmod(script.c_str(), 0755);
  }
  testing::Environment environment() const {
    const char* path = std::getenv("PATH");
    return {{"TMUX", "/tmp/tmux-0/default,1,0"},
            {"TERM", "tmux-256color"},
            {"PATH", folder_.path().string() + ":" + (path ? path : "/usr/bin:/bin")},
            {"TMUX_STARTED", started()}};
  }
  // The client's pid once it has started, else 0.
  pid_t waitUntilStarted(std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      std::ifstream in(started());
      pid_t pid = 0;
      if (in >> pid) return pid;
      std::this_thread::sleep_for(1ms);
    }
    return 0;
  }

 private:
  std::string started() const { return folder_.file("started"); }
  testing::TemporaryFolder folder_{"tmux"};
};

struct StuckCase {
  const char* name;
  std::function<void(PtyChild&)> act;  // once the client has started
  int exitStatus;                      // or -1 when it ends by `signal`
  int signal;
};

void PrintTo(const StuckCase& c, std::ostream* out) { *out << c.name; }

class StuckTmuxClient : public ::testing::TestWithParam<StuckCase> {};

TEST_P(StuckTmuxClient, HoldsTheStartNoLongerThanItsBoundAndIsEnded) {
  const StuckCase& c = GetParam();
  StuckTmux tmux;
  const testing::Environment environment = tmux.environment();
  PtyChild chart = testing::startInPty(
      100, 30,
      [environment](int) {
        return testing::execChart({"--display=terminal", "--at=06-21-2026 12:00:00", "--frozen"},
                                  environment);
      },
      quietTerminal());
  ASSERT_GT(chart.pid, 0);
  const pid_t client = tmux.waitUntilStarted(10s);
  ASSERT_GT(client, 0) << "the chart never asked tmux";
  c.act(chart);
  const auto status = testing::waitForExit(chart, 10s);
  ASSERT_TRUE(status) << "still held by the client";
  if (c.exitStatus >= 0) {
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by " << sigabbrev_np(WTERMSIG(*status));
    EXPECT_EQ(WEXITSTATUS(*status), c.exitStatus);
  } else {
    expectEndedBy(status, c.signal);
  }
  expectTerminalPutBack(chart);
  EXPECT_NE(kill(client, 0), 0) << "the tmux client is left running";
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, StuckTmuxClient,
    ::testing::Values(
        StuckCase{"escape", [](PtyChild& chart) { testing::writeToChild(chart, "\x1b"); }, 0, 0},
        StuckCase{"terminate", [](PtyChild& chart) { kill(chart.pid, SIGTERM); }, -1, SIGTERM},
        StuckCase{"interrupt", [](PtyChild& chart) { kill(chart.pid, SIGINT); }, -1, SIGINT}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace pelmorin
