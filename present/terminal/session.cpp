#include "present/terminal/session.h"

#include "process/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pelmorin {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int inputFd = STDIN_FILENO;
constexpr int standardOutput = STDOUT_FILENO;
// What the session may spend on finishing a frame and putting the screen
// back when the terminal is slow to take them.
constexpr std::chrono::milliseconds leavePatience{500};

// Shared with the signal handlers, which may only touch these.
volatile std::sig_atomic_t resizeSeen = 0;
volatile std::sig_atomic_t suspendSeen = 0;
volatile std::sig_atomic_t continueSeen = 0;
volatile std::sig_atomic_t modesChanged = 0;
// Some of a frame is still to be written: a way out ends it first.
volatile std::sig_atomic_t outputCutShort = 0;
volatile std::sig_atomic_t handlerOutputFd = standardOutput;
termios savedModes;
// A byte lands here on every signal so that a wait on another thread's
// signal, or on one that came just before the wait, still wakes up.
int wakeRead = -1;
int wakeWrite = -1;

bool sessionOpen = false;

constexpr std::array crashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
// The other signals whose default ends the process, bar the stop signals
// (which end it by way of the frame loop) and SIGPIPE (ignored): timers and
// limits send them (`timeout -s ALRM`, `ulimit -t`). Each, where its default
// stands on entry, puts the terminal back first; the real-time ones too.
constexpr std::array endingSignals = {SIGTRAP,   SIGSYS,  SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                      SIGPROF,   SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,  SIGSTKFLT};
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
  tcsetattr(inputFd, TCSANOW, &savedModes);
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

void install() {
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

void uninstall() {
  wakeOnStopSignal(nullptr);
  for (SavedAction& saved : savedActions) {
    if (saved.replaced) sigaction(saved.signal, &saved.action, nullptr);
    saved.replaced = false;
  }
}

termios rawModes(const termios& modes) {
  termios raw = modes;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

void drainWakeups() {
  char buffer[64];
  while (::read(wakeRead, buffer, sizeof buffer) > 0) {
  }
}

// A descriptor of the terminal's own that never blocks, so that not
// blocking leaves the shell's (shared with standard input and output) as it
// is; `fd` itself when the terminal cannot be opened again. Input needs it
// too: Ctrl+C empties the input queue, and a read after a poll that saw
// bytes would then wait for the next key.
int openOwn(int fd, int access, bool& own) {
  // Formatted in place: GCC 12 on 32-bit targets warns falsely (-Wrestrict)
  // about "literal" + std::to_string.
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  const int ours = ::open(path, access | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  own = ours >= 0 && isatty(ours);
  if (own) return ours;
  if (ours >= 0) ::close(ours);
  return fd;
}

timespec timespecOf(std::chrono::nanoseconds span) {
  if (span < std::chrono::nanoseconds::zero()) span = std::chrono::nanoseconds::zero();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
  return {static_cast<time_t>(seconds.count()), static_cast<long>((span - seconds).count())};
}

}  // namespace

std::unique_ptr<TerminalSession> TerminalSession::open(std::string& error) {
  if (!isatty(inputFd) || !isatty(standardOutput)) {
    error = "the terminal display needs standard input and output on a terminal";
    return nullptr;
  }
  if (sessionOpen) {
    error = "the terminal is already in use by this program";
    return nullptr;
  }
  if (tcgetattr(inputFd, &savedModes) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return nullptr;
  }
  int pipeFds[2];
  if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return nullptr;
  }
  wakeRead = pipeFds[0];
  wakeWrite = pipeFds[1];
  resizeSeen = 0;
  suspendSeen = 0;
  continueSeen = 0;

  static const bool putBackRegistered = std::atexit(putBackAtExit) == 0;
  (void)putBackRegistered;

  std::unique_ptr<TerminalSession> session(new TerminalSession());
  session->output_.setFd(openOwn(standardOutput, O_WRONLY, session->ownOutputFd_));
  session->inputFd_ = openOwn(inputFd, O_RDONLY, session->ownInputFd_);
  handlerOutputFd = session->output_.fd();
  outputCutShort = 0;
  session->open_ = true;
  sessionOpen = true;
  install();
  if (!session->enter()) {
    error = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
    session->close();
    return nullptr;
  }
  return session;
}

TerminalSession::~TerminalSession() { close(); }

bool TerminalSession::enter() {
  modesChanged = 1;
  const termios raw = rawModes(savedModes);
  if (tcsetattr(inputFd, TCSANOW, &raw) != 0) return false;
  write(terminalEnterSequence);
  return true;
}

// TCSANOW: output is processed as it is written, so the bytes already
// queued are not affected, and waiting for them to drain could wait for ever.
// A frame still being written is finished if the terminal takes it soon, and
// ended where it stands if not; a terminal that takes nothing for a while
// gets only its modes back.
void TerminalSession::leave() {
  const bool whole = output_.drain(leavePatience, endAskedSinceNow()) && !frameCut_;
  frameCut_ = false;
  output_.discard();
  if (!output_.gone()) {
    if (!whole) output_.append(cutFrameEnd);
    output_.append(terminalLeaveSequence);
    output_.drain(leavePatience, endAskedSinceNow());
    output_.discard();
  }
  outputCutShort = 0;
  tcsetattr(inputFd, TCSANOW, &savedModes);
  modesChanged = 0;
}

void TerminalSession::close() {
  if (!open_) return;
  endingSignal_ = recordedStopSignal();
  leave();
  uninstall();
  ::close(wakeRead);
  ::close(wakeWrite);
  wakeRead = wakeWrite = -1;
  handlerOutputFd = standardOutput;
  if (ownOutputFd_) ::close(output_.fd());
  output_.setFd(-1);
  ownOutputFd_ = false;
  if (ownInputFd_) ::close(inputFd_);
  inputFd_ = -1;
  ownInputFd_ = false;
  open_ = false;
  sessionOpen = false;
}

bool TerminalSession::write(std::string_view bytes) {
  output_.append(bytes);
  // A terminal that stopped reading must not keep us from ending: a signal
  // asking for the end gives up the rest, which then waits for leave().
  output_.writeAll(endAskedSinceNow());
  outputCutShort = waitingBytes() > 0;
  return !gone();
}

void TerminalSession::dropWaiting() {
  if (waitingBytes() == 0) return;
  output_.discard();
  frameCut_ = true;
}

void TerminalSession::send(std::string_view bytes) {
  if (bytes.empty()) return;
  output_.append(bytes);
  writeWaiting();
}

bool TerminalSession::writeWaiting() {
  output_.writeWaiting(endAskedSinceNow());
  outputCutShort = waitingBytes() > 0;
  return !gone();
}

OutputBuffer::EndAsked TerminalSession::endAskedSinceNow() {
  const int signalsBefore = stopSignalCount();
  return [signalsBefore] { return stopSignalCount() != signalsBefore; };
}

TerminalSize TerminalSession::size() const {
  winsize size{};
  const int fd = output_.fd();
  if (ioctl(fd >= 0 ? fd : standardOutput, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
}

TerminalSession::Wait TerminalSession::waitForInput(std::chrono::nanoseconds timeout,
                                                    std::string& bytes, Reading reading) {
  const Clock::time_point end = Clock::now() + timeout;
  const bool watchInput = reading == Reading::atOnce && !inputClosed_;
  while (true) {
    const timespec span = timespecOf(end - Clock::now());
    // Once input has ended it reports ready for ever; only signals matter then.
    std::array<pollfd, 3> fds{pollfd{wakeRead, POLLIN, 0},
                              pollfd{watchInput ? inputFd_ : -1, POLLIN, 0},
                              pollfd{waitingBytes() > 0 ? output_.fd() : -1, POLLOUT, 0}};
    const int ready = ppoll(fds.data(), fds.size(), &span, nullptr);
    if (ready < 0) return Wait::signal;
    if (ready == 0) return watchInput || inputClosed_ ? Wait::timeout : readInput(bytes);
    if (fds[0].revents != 0) {
      drainWakeups();
      return Wait::signal;
    }
    if (fds[2].revents != 0) {
      if (fds[2].revents & (POLLERR | POLLHUP)) output_.markGone();
      writeWaiting();
      if (gone() || waitingBytes() == 0) return Wait::sent;
    }
    if (fds[1].revents == 0) continue;
    const Wait read = readInput(bytes);
    if (read != Wait::timeout) return read;  // else emptied since the poll
  }
}

TerminalSession::Wait TerminalSession::readInput(std::string& bytes) {
  char buffer[256];
  const ssize_t n = ::read(inputFd_, buffer, sizeof buffer);
  if (n > 0) {
    bytes.append(buffer, static_cast<std::size_t>(n));
    return Wait::input;
  }
  if (n < 0 && errno == EAGAIN) return Wait::timeout;
  if (n < 0 && errno == EINTR) return Wait::signal;
  inputClosed_ = true;  // end of file, or EIO from a terminal that hung up
  return Wait::closed;
}

int TerminalSession::endingSignal() const { return open_ ? recordedStopSignal() : endingSignal_; }

bool TerminalSession::takeResize() {
  if (!resizeSeen) return false;
  resizeSeen = 0;
  return true;
}

bool TerminalSession::takeSuspend() {
  if (!suspendSeen) return false;
  suspendSeen = 0;
  return true;
}

bool TerminalSession::takeContinue() {
  if (!continueSeen) return false;
  continueSeen = 0;
  return true;
}

void TerminalSession::suspend() {
  if (!open_) return;
  leave();
  struct sigaction ours {};
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(SIGTSTP, &fallback, &ours);
  // Stops here until continued; an orphaned process group is not stopped.
  raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
  continueSeen = 0;
  enter();
}

void TerminalSession::reenter() {
  if (open_) enter();
}

}  // namespace pelmorin
