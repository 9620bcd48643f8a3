#include "present/terminal/session.h"

#include "present/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace pelmorin {
namespace {

constexpr std::string_view enterSequence = "\x1b[?1049h\x1b[?25l\x1b[?7l";

constexpr int inputFd = STDIN_FILENO;
constexpr int outputFd = STDOUT_FILENO;

// Shared with the signal handlers, which may only touch these.
volatile std::sig_atomic_t endingSignalSeen = 0;
volatile std::sig_atomic_t endingSignalCount = 0;
volatile std::sig_atomic_t resizeSeen = 0;
volatile std::sig_atomic_t suspendSeen = 0;
volatile std::sig_atomic_t continueSeen = 0;
volatile std::sig_atomic_t modesChanged = 0;
termios savedModes;
// A byte lands here on every signal so that a wait on another thread's
// signal, or on one that came just before the wait, still wakes up.
int wakeRead = -1;
int wakeWrite = -1;

bool sessionOpen = false;

constexpr std::array crashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
constexpr std::array eventSignals = {SIGWINCH, SIGTSTP, SIGCONT};

struct SavedAction {
  int signal;
  struct sigaction action;
  bool replaced;
};
std::array<SavedAction, stopSignals.size() + crashSignals.size() + eventSignals.size() + 1>
    savedActions;

void wake() {
  if (wakeWrite >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite, &byte, 1);
  }
}

void writeAllFromHandler(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(outputFd, bytes.data(), bytes.size());
    if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR) continue;
    else return;
  }
}

void onSignal(int signal) {
  const int savedErrno = errno;
  switch (signal) {
    case SIGWINCH: resizeSeen = 1; break;
    case SIGTSTP: suspendSeen = 1; break;
    case SIGCONT: continueSeen = 1; break;
    default:
      if (endingSignalSeen == 0) endingSignalSeen = signal;
      endingSignalCount = endingSignalCount + 1;
      break;
  }
  wake();
  errno = savedErrno;
}

// Installed with SA_RESETHAND: after putting the terminal back, the signal
// raised again meets the default action once this returns.
void onCrash(int signal) {
  if (modesChanged) {
    writeAllFromHandler(terminalLeaveSequence);
    tcsetattr(inputFd, TCSANOW, &savedModes);
    modesChanged = 0;
  }
  raise(signal);
}

// For a program that ends by exit() with the session still open.
void putBackAtExit() {
  if (!modesChanged) return;
  writeAllFromHandler(terminalLeaveSequence);
  tcsetattr(inputFd, TCSANOW, &savedModes);
  modesChanged = 0;
}

void install() {
  std::size_t next = 0;
  const auto take = [&](int signal, void (*handler)(int), int flags, bool keepIgnored) {
    SavedAction& saved = savedActions[next++];
    saved.signal = signal;
    saved.replaced = false;
    if (sigaction(signal, nullptr, &saved.action) != 0) return;
    // A signal ignored on entry (nohup, a background job) stays ignored.
    if (keepIgnored && saved.action.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    saved.replaced = sigaction(signal, &action, nullptr) == 0;
  };
  for (const int signal : stopSignals) take(signal, onSignal, 0, true);
  for (const int signal : eventSignals) take(signal, onSignal, SA_RESTART, signal == SIGTSTP);
  for (const int signal : crashSignals) take(signal, onCrash, SA_RESETHAND, false);
  // A vanished terminal shows up as EPIPE or EIO from write instead.
  take(SIGPIPE, SIG_IGN, 0, false);
}

void uninstall() {
  for (const SavedAction& saved : savedActions)
    if (saved.replaced) sigaction(saved.signal, &saved.action, nullptr);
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

}  // namespace

std::unique_ptr<TerminalSession> TerminalSession::open(std::string& error) {
  if (!isatty(inputFd) || !isatty(outputFd)) {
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
  endingSignalSeen = 0;
  endingSignalCount = 0;
  resizeSeen = 0;
  suspendSeen = 0;
  continueSeen = 0;

  static const bool putBackRegistered = std::atexit(putBackAtExit) == 0;
  (void)putBackRegistered;

  std::unique_ptr<TerminalSession> session(new TerminalSession());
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
  write(enterSequence);
  return true;
}

// TCSANOW: output is processed as it is written, so the bytes already
// queued are not affected, and waiting for them to drain could wait for ever.
void TerminalSession::leave() {
  // A terminal that takes nothing for a while gets only its modes back.
  pollfd ready{outputFd, POLLOUT, 0};
  if (!gone_ && poll(&ready, 1, 500) == 1 && (ready.revents & POLLOUT))
    write(terminalLeaveSequence);
  tcsetattr(inputFd, TCSANOW, &savedModes);
  modesChanged = 0;
}

void TerminalSession::close() {
  if (!open_) return;
  endingSignal_ = endingSignalSeen;
  leave();
  uninstall();
  ::close(wakeRead);
  ::close(wakeWrite);
  wakeRead = wakeWrite = -1;
  open_ = false;
  sessionOpen = false;
}

bool TerminalSession::write(std::string_view bytes) {
  const std::sig_atomic_t signalsBefore = endingSignalCount;
  // A terminal that stopped reading must not keep us from ending: a signal
  // asking for the end gives up the rest (and the next escape sequence
  // written breaks off any half-written one).
  while (!gone_ && !bytes.empty() && endingSignalCount == signalsBefore) {
    const ssize_t n = ::write(outputFd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{outputFd, POLLOUT, 0};
      if (poll(&ready, 1, 1000) == 0) gone_ = true;  // a terminal that takes nothing for a second
    } else {
      gone_ = true;  // EIO, EPIPE, ENXIO: nobody is there any more
    }
  }
  return !gone_;
}

TerminalSize TerminalSession::size() const {
  winsize size{};
  if (ioctl(outputFd, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_col, size.ws_row};
}

TerminalSession::Wait TerminalSession::waitForInput(std::chrono::nanoseconds timeout,
                                                    std::string& bytes) {
  if (timeout < std::chrono::nanoseconds::zero()) timeout = std::chrono::nanoseconds::zero();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  const timespec span{static_cast<time_t>(seconds.count()),
                      static_cast<long>((timeout - seconds).count())};
  std::array<pollfd, 2> fds{pollfd{wakeRead, POLLIN, 0}, pollfd{inputFd, POLLIN, 0}};
  // Once input has ended it reports ready for ever; only signals matter then.
  const nfds_t count = inputClosed_ ? 1 : 2;
  const int ready = ppoll(fds.data(), count, &span, nullptr);
  if (ready < 0) return Wait::signal;
  if (ready == 0) return Wait::timeout;
  if (fds[0].revents != 0) {
    drainWakeups();
    return Wait::signal;
  }
  char buffer[256];
  const ssize_t n = ::read(inputFd, buffer, sizeof buffer);
  if (n > 0) {
    bytes.append(buffer, static_cast<std::size_t>(n));
    return Wait::input;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Wait::signal;
  inputClosed_ = true;  // end of file, or EIO from a terminal that hung up
  return Wait::closed;
}

int TerminalSession::endingSignal() const { return open_ ? endingSignalSeen : endingSignal_; }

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
