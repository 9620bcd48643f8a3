/*
 * Takes over a virtual terminal and gives it back through one file-wide record of its former
 * state, since signal handlers and the exit hook have no object to work from. open() fills that
 * record, installs the handlers, then changes the modes; putBack() undoes the modes from it. The
 * VT switch signals only note a request and write a byte to a pipe; takeRequest() picks it up
 * outside the handler, for the caller to answer with allowRelease() or acknowledgeAcquire().
 */
#include "present/kms/vt_tenant.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace pelmorin {
namespace {

constexpr int releaseSignal = SIGUSR1;
constexpr int acquireSignal = SIGUSR2;
// Ctrl+\ too: its core dump would leave the console dark.
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGQUIT};

// What the handlers need, set before they are installed.
struct Saved {
  int fd = -1;
  int wakeFd = -1;
  termios modes{};
  long kdMode = KD_TEXT;
  vt_mode vtMode{};
};
Saved saved;
std::atomic<int> pendingRequest{0};  // 0 none, 1 release, 2 acquire
struct sigaction previousCrash[std::size(crashSignals)];
struct sigaction previousRelease, previousAcquire;

// Safe in a signal handler: ioctls and tcsetattr only.
void putBack() {
  if (saved.fd < 0) return;
  ioctl(saved.fd, KDSETMODE, saved.kdMode);
  vt_mode mode = saved.vtMode;
  if (mode.mode == VT_PROCESS) mode.mode = VT_AUTO;  // a mode whose signals none would take
  ioctl(saved.fd, VT_SETMODE, &mode);
  tcsetattr(saved.fd, TCSAFLUSH, &saved.modes);
}

void onSwitch(int signal) {
  // write() may change errno under code that was interrupted just before reading it.
  const int saveErrno = errno;
  pendingRequest.store(signal == releaseSignal ? 1 : 2);
  if (saved.wakeFd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const auto written = write(saved.wakeFd, &byte, 1);
  }
  errno = saveErrno;
}

// For a program that ends by exit() with the console still taken.
void putBackAtExit() { putBack(); }

void onCrash(int signal) {
  putBack();
  // The default action then ends the process by the same signal.
  std::signal(signal, SIG_DFL);
  // The signal is blocked while its own handler runs, so this one is delivered on return, with the
  // default action in place.
  raise(signal);
}

}  // namespace

bool isVirtualTerminal(int fd) {
  long mode = 0;
  vt_stat state{};
  // A terminal emulator's pty passes isatty() but refuses the console ioctls.
  return isatty(fd) && ioctl(fd, KDGETMODE, &mode) == 0 && ioctl(fd, VT_GETSTATE, &state) == 0;
}

bool VtTenant::open(int fd, std::string& error) {
  // The record is shared, so a second VtTenant object is refused as well as a second open() on
  // this one.
  if (fd_ >= 0 || saved.fd >= 0) {
    error = "the console is already taken";
    return false;
  }
  if (!isVirtualTerminal(fd)) {
    error = "standard input is not a Linux console (a virtual terminal)";
    return false;
  }
  Saved s;
  s.fd = fd;
  if (tcgetattr(fd, &s.modes) != 0 || ioctl(fd, KDGETMODE, &s.kdMode) != 0 ||
      ioctl(fd, VT_GETMODE, &s.vtMode) != 0) {
    error = std::string("cannot read the console's modes: ") + std::strerror(errno);
    return false;
  }
  // Non-blocking at both ends: a full pipe cannot hang the handler, and the drain in takeRequest()
  // stops once the pipe is empty.
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  s.wakeFd = wake_[1];
  // Must come before the handlers go in and the modes change: from here on putBack() and close()
  // can undo a partial takeover.
  saved = s;
  fd_ = fd;
  static const bool atExit = std::atexit(putBackAtExit) == 0;
  (void)atExit;
  pendingRequest.store(0);

  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = onSwitch;
  action.sa_flags = SA_RESTART;
  sigaction(releaseSignal, &action, &previousRelease);
  sigaction(acquireSignal, &action, &previousAcquire);
  action.sa_handler = onCrash;
  action.sa_flags = SA_RESETHAND;
  for (std::size_t i = 0; i < std::size(crashSignals); ++i)
    sigaction(crashSignals[i], &action, &previousCrash[i]);

  termios raw = s.modes;
  raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | IEXTEN);
  // Stopped, the chart would leave the screen dark and deaf: Ctrl+Z is a key.
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  vt_mode process{};
  process.mode = VT_PROCESS;
  process.relsig = releaseSignal;
  process.acqsig = acquireSignal;
  if (tcsetattr(fd, TCSAFLUSH, &raw) != 0 || ioctl(fd, VT_SETMODE, &process) != 0 ||
      ioctl(fd, KDSETMODE, long(KD_GRAPHICS)) != 0) {
    error = std::string("cannot take the console over: ") + std::strerror(errno);
    close();
    return false;
  }
  return true;
}

void VtTenant::close() {
  if (fd_ < 0) return;
  // Comes before the former handlers return: a switch signal meeting the default action of SIGUSR1
  // or SIGUSR2 would end the process.
  putBack();
  for (std::size_t i = 0; i < std::size(crashSignals); ++i)
    sigaction(crashSignals[i], &previousCrash[i], nullptr);
  sigaction(releaseSignal, &previousRelease, nullptr);
  sigaction(acquireSignal, &previousAcquire, nullptr);
  saved = {};
  ::close(wake_[0]);
  ::close(wake_[1]);
  wake_[0] = wake_[1] = -1;
  fd_ = -1;
}

VtTenant::Request VtTenant::takeRequest() {
  char bytes[64];
  // Drained before the request is read: a signal landing in between leaves its byte, costing at
  // most one empty wake, whereas the other order could swallow the byte and leave a request
  // waiting unannounced.
  while (wake_[0] >= 0 && read(wake_[0], bytes, sizeof bytes) > 0) {
  }
  switch (pendingRequest.exchange(0)) {
    case 1: return Request::release;
    case 2: return Request::acquire;
    default: return Request::none;
  }
}

void VtTenant::allowRelease() {
  if (fd_ >= 0) ioctl(fd_, VT_RELDISP, 1);
}

void VtTenant::acknowledgeAcquire() {
  if (fd_ >= 0) ioctl(fd_, VT_RELDISP, VT_ACKACQ);
}

}  // namespace pelmorin
