/*
 * Runs a short-lived tmux client with its standard output on a pipe, gathers what it prints, then
 * reaps it and searches the text for a true-colour feature. One deadline covers both reading and
 * waiting for the exit. The text is judged only after end of file and a zero exit status; every
 * other outcome gives nullopt, so that "unknown" stays distinct from "no".
 */
#include "present/terminal/tmux_features.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

#include "process/stop_signals.h"

extern char** environ;

namespace pelmorin {
namespace {

constexpr std::chrono::milliseconds patience{500};

}  // namespace

bool featuresHaveTrueColour(std::string_view features) {
  while (!features.empty() && (features.back() == '\n' || features.back() == '\r'))
    features.remove_suffix(1);
  std::size_t at = 0;
  while (at <= features.size()) {
    // The last name has no comma after it, so npos is cut to the size: in "256,RGB" the second
    // pass has at = 4 and end = 7. The next at is then 8, past the size, which ends the loop.
    const std::size_t end = std::min(features.find(',', at), features.size());
    const std::string_view feature = features.substr(at, end - at);
    if (feature == "RGB" || feature == "Tc") return true;
    at = end + 1;
  }
  return false;
}

std::optional<bool> tmuxHasTrueColour() {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char tmux[] = "tmux";
  char command[] = "display-message";
  char print[] = "-p";
  char format[] = "#{client_termfeatures}";
  char* argv[] = {tmux, command, print, format, nullptr};
  // The chart ignores SIGPIPE for its own outputs; tmux gets its default.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const bool started = posix_spawnp(&pid, tmux, &actions, &attributes, argv, environ) == 0;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // Our copy of the write end must go before reading: while it is open, read never reports end of
  // file, even after the client exits.
  close(out[1]);
  if (!started) {
    close(out[0]);
    return std::nullopt;
  }
  std::string features;
  const auto end = std::chrono::steady_clock::now() + patience;
  bool whole = false;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd ready{out[0], POLLIN, 0};
    // A signal that interrupts poll also lands here, leaving whole false, so the client is killed
    // below.
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      features.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      whole = true;
      break;
    } else if (errno != EINTR) {
      break;
    }
  }
  close(out[0]);
  // A client that has said all but does not end is given the same half
  // second, and a stop signal ends the wait at once (the chart then ends).
  const int stopsBefore = stopSignalCount();
  int status = 0;
  bool ended = false;
  while (whole && !ended && stopSignalCount() == stopsBefore &&
         std::chrono::steady_clock::now() < end) {
    const pid_t waited = waitpid(pid, &status, WNOHANG);
    ended = waited == pid;
    if (waited < 0 && errno != EINTR) break;
    if (!ended) {
      // Two milliseconds between checks, since WNOHANG returns at once and the loop would
      // otherwise spin.
      const timespec step{0, 2'000'000};
      nanosleep(&step, nullptr);
    }
  }
  if (!ended) {
    kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so this blocking wait is short; it collects the child so that no
    // zombie remains.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return featuresHaveTrueColour(features);
}

}  // namespace pelmorin
