#include "present/terminal/session_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "present/terminal/session.h"
#include "process/stop_signals.h"

namespace pelmorin::session_signals {
namespace {

// What a handler may spend on putting the screen back when the terminal is
// slow to take it.
constexpr std::chrono::milliseconds leavePatience{500};

// Shared with the signal handlers, which may only touch these.
volatile std::sig_atomic_t resizeSeen = 0;
volatile std::sig_atomic_t suspendSeen = 0;
volatile std::sig_atomic_t continueSeen = 0;
volatile std::sig_atomic_t modesChanged = 0;
// Some of a frame is still to be written: a way out ends it first.
volatile std::sig_atomic_t outputCutShort = 0;
volatile std::sig_atomic_t handlerOutputFd = STDOUT_FILENO;
termios foundModes;
// A byte lands here on every signal so that a wait on another thread's
// signal, or on one that came just before the wait, still wakes up.
int wakeRead = -1;
int wakeWrite = -1;

constexpr std::array crashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
// The other signals whose default ends the process, bar the stop signals
// (which end it by way of the frame loop) and SIGPIPE (ignored): timers and
// limits send them (`timeout -s ALRM`, `ulimit -t`). Each, where its default
// stands on entry, puts the terminal back first; the real-time ones too.
constexpr std::array endingSignals = {SIGTRAP, SIGSYS,  SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                      SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr std::array eventSignals = {SIGWINCH, SIGTSTP, SIGCONT};

struct SavedAction {
  int signal;
  struct sigaction action;
  bool replaced;
};
std::array<SavedAction, NSIG> savedActions;

void wake() {
  if (wakeWrite >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite, &byte, 1);
  }
}

// Gives up on a terminal that takes nothing for a while: a crash must not
// hang on it.
void writeAllFromHandler(std::string_view bytes) {
  const int fd = handlerOutputFd;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd ready{fd, POLLOUT, 0};
      if (poll(&ready, 1, static_cast<int>(leavePatience.count())) != 1) return;
    } else {
      return;
    }
  }
}

void putBackFromHandler() {
  if (outputCutShort) writeAllFromHandler(cutFrameEnd);
  writeAllFromHandler(terminalLeaveSequence);
  tcsetattr(STDIN_FILENO, TCSANOW, &foundModes);
  modesChanged = 0;
}

void onSignal(int signal) {
  const int savedErrno = errno;
  switch (signal) {
    case SIGWINCH: resizeSeen = 1; break;
    case SIGTSTP: suspendSeen = 1; break;
    case SIGCONT: continueSeen = 1; break;
  }
  wake();
  errno = savedErrno;
}

// Installed with SA_RESETHAND: after putting the terminal back, the signal
// raised again meets the default action once this returns.
void onCrash(int signal) {
  if (modesChanged) putBackFromHandler();
  raise(signal);
}

// For a program that ends by exit() with the session still open.
void putBackAtExit() {
  if (modesChanged) putBackFromHandler();
}

void installHandlers() {
  std::size_t next = 0;
  const auto take = [&](int signal, void (*handler)(int), int flags, bool keepIgnored,
                        bool onlyDefault = false) {
    SavedAction& saved = savedActions[next++];
    saved.signal = signal;
    saved.replaced = false;
    if (sigaction(signal, nullptr, &saved.action) != 0) return;
    // A signal ignored on entry (nohup, a background job) stays ignored.
    if (keepIgnored && saved.action.sa_handler == SIG_IGN) return;
    if (onlyDefault && saved.action.sa_handler != SIG_DFL) return;
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    saved.replaced = sigaction(signal, &action, nullptr) == 0;
  };
  // The stop signals have an owner of their own; they only wake the waits.
  installStopSignalHandlers();
  wakeOnStopSignal(wake);
  for (const int signal : eventSignals) take(signal, onSignal, SA_RESTART, signal == SIGTSTP);
  for (const int signal : crashSignals) take(signal, onCrash, SA_RESETHAND, false);
  for (const int signal : endingSignals) take(signal, onCrash, SA_RESETHAND, true, true);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
    take(signal, onCrash, SA_RESETHAND, true, true);
  // A vanished terminal shows up as EPIPE or EIO from write instead.
  take(SIGPIPE, SIG_IGN, 0, false);
}

void uninstallHandlers() {
  wakeOnStopSignal(nullptr);
  for (SavedAction& saved : savedActions) {
    if (saved.replaced) sigaction(saved.signal, &saved.action, nullptr);
    saved.replaced = false;
  }
}

bool take(volatile std::sig_atomic_t& seen) {
  if (!seen) return false;
  seen = 0;
  return true;
}

}  // namespace

bool makeWakePipe(std::string& error) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  wakeRead = pipeFds[0];
  wakeWrite = pipeFds[1];
  resizeSeen = 0;
  suspendSeen = 0;
  continueSeen = 0;
  static const bool putBackRegistered = std::atexit(putBackAtExit) == 0;
  (void)putBackRegistered;
  return true;
}

void install(const termios& found, int outputFd) {
  foundModes = found;
  handlerOutputFd = outputFd;
  outputCutShort = 0;
  installHandlers();
}

void uninstall() {
  uninstallHandlers();
  ::close(wakeRead);
  ::close(wakeWrite);
  wakeRead = wakeWrite = -1;
  handlerOutputFd = STDOUT_FILENO;
}

void setModesChanged(bool changed) { modesChanged = changed ? 1 : 0; }
void setFrameCutShort(bool cut) { outputCutShort = cut ? 1 : 0; }

int wakeFd() { return wakeRead; }
void drainWakeups() {
  char buffer[64];
  while (::read(wakeRead, buffer, sizeof buffer) > 0) {
  }
}

bool takeResize() { return take(resizeSeen); }
bool takeSuspend() { return take(suspendSeen); }
bool takeContinue() { return take(continueSeen); }

}  // namespace pelmorin::session_signals
