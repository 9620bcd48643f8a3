// Runs the chart's own binary as a user would, with no terminal attached,
// and collects what it said and how it ended; or, in a child a test made
// otherwise (in a pseudo-terminal, say), becomes the chart.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/chart_command.h"

namespace pelmorin::testing {

struct ProgramRun {
  int exitStatus = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string out, err;
};

// Variables set in the child on top of the environment it inherits.
using Environment = std::vector<std::pair<std::string, std::string>>;

// A chart started and not yet waited for. One a failed test leaves behind
// is killed when this goes, not left running at --fps=max.
struct RunningChart {
  pid_t pid = -1;
  int out = -1;  // read ends of its standard output and error
  int err = -1;

  RunningChart() = default;
  RunningChart(pid_t p, int o, int e) : pid(p), out(o), err(e) {}
  RunningChart(RunningChart&& other) noexcept { swap(other); }
  RunningChart& operator=(RunningChart&& other) noexcept {
    swap(other);
    return *this;
  }
  ~RunningChart() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      removeEmulatorLog(pid);
    }
    for (const int fd : {out, err})
      if (fd >= 0) close(fd);
  }
  // Once it has ended and been waited for, and its pipes closed.
  void forget() { pid = out = err = -1; }

 private:
  void swap(RunningChart& other) noexcept {
    std::swap(pid, other.pid);
    std::swap(out, other.out);
    std::swap(err, other.err);
  }
};

inline std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// Root's runs of the chart as another user, for what only ordinary users meet.
struct RunAs {
  uid_t user;
  gid_t group;
};
inline constexpr RunAs nobody{65534, 65534};

// Replaces this (forked) process with the chart given these arguments, with
// no display and no sound device to depend on, and these variables set on
// top; returns the status to exit with only when the chart cannot start.
inline int execChart(const std::vector<std::string>& arguments,
                     const Environment& environment = {}) {
  std::vector<std::string> command = chartCommand(arguments);
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
  execvp(argv[0], argv.data());
  return 127;
}

// `inChild` runs in the child just before the chart starts, its standard
// streams already set (to close one of them, say).
inline RunningChart spawnChart(const std::vector<std::string>& arguments,
                               const Environment& environment = {},
                               std::optional<RunAs> runAs = std::nullopt,
                               const std::function<void()>& inChild = {}) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    // Each end is first moved above 2, so that none is lost where this test
    // process itself was started with a standard stream closed.
    const int output = fcntl(out[1], F_DUPFD, 3), errors = fcntl(err[1], F_DUPFD, 3);
    const int input = fcntl(open("/dev/null", O_RDONLY), F_DUPFD, 3);
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(errors, STDERR_FILENO);
    for (const int fd : {out[0], out[1], err[0], err[1], input, output, errors})
      if (fd > STDERR_FILENO) close(fd);
    if (runAs &&
        (setgroups(0, nullptr) != 0 || setgid(runAs->group) != 0 || setuid(runAs->user) != 0))
      _exit(126);
    logEmulatedCalls();
    if (inChild) inChild();
    _exit(execChart(arguments, environment));
  }
  close(out[1]);
  close(err[1]);
  return {pid, out[0], err[0]};
}

inline void noteStatus(ProgramRun& run, int status) {
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
}

// Waits for the chart to end, reading what it says meanwhile; nothing when
// it is still running after `timeout`, and it is then killed.
inline std::optional<ProgramRun> awaitChart(RunningChart& chart,
                                            std::chrono::milliseconds timeout) {
  ProgramRun run;
  const auto end = std::chrono::steady_clock::now() + timeout;
  std::optional<int> status;
  pollfd fds[2] = {{chart.out, POLLIN, 0}, {chart.err, POLLIN, 0}};
  std::string* texts[2] = {&run.out, &run.err};
  for (;;) {
    if (poll(fds, 2, 20) > 0) {
      for (int i = 0; i < 2; ++i) {
        if (fds[i].revents == 0) continue;
        char buffer[4096];
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) texts[i]->append(buffer, static_cast<std::size_t>(n));
        else fds[i].fd = -1;  // its end: poll passes it over from now on
      }
    }
    int ended = 0;
    if (waitpid(chart.pid, &ended, WNOHANG) == chart.pid) {
      status = ended;
      break;
    }
    if (std::chrono::steady_clock::now() >= end) {
      kill(chart.pid, SIGKILL);
      waitpid(chart.pid, nullptr, 0);
      break;
    }
  }
  run.out += readAll(chart.out);
  run.err += readAll(chart.err);
  close(chart.out);
  close(chart.err);
  removeEmulatorLog(chart.pid);
  chart.forget();
  if (!status) return std::nullopt;
  noteStatus(run, *status);
  return run;
}

inline ProgramRun runChartProgram(const std::vector<std::string>& arguments,
                                  const Environment& environment = {},
                                  std::optional<RunAs> runAs = std::nullopt,
                                  const std::function<void()>& inChild = {}) {
  RunningChart chart = spawnChart(arguments, environment, runAs, inChild);
  if (chart.pid <= 0) return {};
  ProgramRun run;
  // The pipes are small; read stderr after stdout, which the chart fills little.
  run.out = readAll(chart.out);
  run.err = readAll(chart.err);
  close(chart.out);
  close(chart.err);
  int status = 0;
  waitpid(chart.pid, &status, 0);
  removeEmulatorLog(chart.pid);
  chart.forget();
  noteStatus(run, status);
  return run;
}

}  // namespace pelmorin::testing
