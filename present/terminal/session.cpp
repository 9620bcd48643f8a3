#include "present/terminal/session.h"

#include "present/precise_poll.h"
#include "present/terminal/session_signals.h"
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

bool sessionOpen = false;
termios savedModes;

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
  if (!session_signals::makeWakePipe(error)) return nullptr;

  std::unique_ptr<TerminalSession> session(new TerminalSession());
  session->output_.setFd(openOwn(standardOutput, O_WRONLY, session->ownOutputFd_));
  session->inputFd_ = openOwn(inputFd, O_RDONLY, session->ownInputFd_);
  session->open_ = true;
  sessionOpen = true;
  session_signals::install(savedModes, session->output_.fd());
  if (!session->enter()) {
    error = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
    session->close();
    return nullptr;
  }
  return session;
}

TerminalSession::~TerminalSession() { close(); }

bool TerminalSession::enter() {
  session_signals::setModesChanged(true);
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
  session_signals::setFrameCutShort(false);
  tcsetattr(inputFd, TCSANOW, &savedModes);
  session_signals::setModesChanged(false);
}

void TerminalSession::close() {
  if (!open_) return;
  endingSignal_ = recordedStopSignal();
  leave();
  session_signals::uninstall();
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
  session_signals::setFrameCutShort(waitingBytes() > 0);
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
  session_signals::setFrameCutShort(waitingBytes() > 0);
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
    std::array<pollfd, 3> fds{pollfd{session_signals::wakeFd(), POLLIN, 0},
                              pollfd{watchInput ? inputFd_ : -1, POLLIN, 0},
                              pollfd{waitingBytes() > 0 ? output_.fd() : -1, POLLOUT, 0}};
    const int ready = precisePoll(fds.data(), fds.size(), &span, nullptr);
    if (ready < 0) return Wait::signal;
    if (ready == 0) return watchInput || inputClosed_ ? Wait::timeout : readInput(bytes);
    if (fds[0].revents != 0) {
      session_signals::drainWakeups();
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

bool TerminalSession::takeResize() { return session_signals::takeResize(); }

bool TerminalSession::takeSuspend() { return session_signals::takeSuspend(); }

bool TerminalSession::takeContinue() { return session_signals::takeContinue(); }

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
  session_signals::takeContinue();  // this one's own, already seen to
  enter();
}

void TerminalSession::reenter() {
  if (open_) enter();
}

}  // namespace pelmorin
