#include "process/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace pelmorin {
namespace {

volatile std::sig_atomic_t firstStop = 0;
volatile std::sig_atomic_t stopCount = 0;
std::atomic<void (*)()> wakeHook{nullptr};
// A byte lands here on every stop signal, for the thread that ends a hung
// start at once.
int stopPipe[2] = {-1, -1};
const int& stopRead = stopPipe[0];
const int& stopWrite = stopPipe[1];

void recordStop(int signal) {
  const int savedErrno = errno;
  if (firstStop == 0) firstStop = signal;
  stopCount = stopCount + 1;
  if (stopWrite >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = ::write(stopWrite, &byte, 1);
  }
  if (void (*wake)() = wakeHook.load()) wake();
  errno = savedErrno;
}

}  // namespace

void installStopSignalHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  if (pipe2(stopPipe, O_NONBLOCK | O_CLOEXEC) != 0) stopPipe[0] = stopPipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = recordStop;
  // One at a time: a second one would otherwise run inside the first and
  // take its place.
  sigemptyset(&action.sa_mask);
  for (const int signal : stopSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : stopSignals) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

int recordedStopSignal() { return firstStop; }

int stopSignalCount() { return stopCount; }

void wakeOnStopSignal(void (*wake)()) { wakeHook.store(wake); }

void raiseDefault(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  std::raise(signal);
  std::_Exit(128 + signal);
}

EndAtOnceOnStop::EndAtOnceOnStop(std::function<void(int)> lastWord)
    : lastWord_(std::move(lastWord)) {
  installStopSignalHandlers();
  if (pipe2(quit_, O_CLOEXEC) != 0) return;
  watcher_ = std::thread([this] { watch(); });
}

EndAtOnceOnStop::~EndAtOnceOnStop() {
  if (!watcher_.joinable()) return;
  // Once the watcher has begun the end, it ends the process: this waits.
  bool expected = false;
  if (over_.compare_exchange_strong(expected, true)) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = ::write(quit_[1], &byte, 1);
  }
  watcher_.join();
  close(quit_[0]);
  close(quit_[1]);
}

void EndAtOnceOnStop::watch() {
  // The stop signals are for the thread that started this.
  sigset_t stops;
  sigemptyset(&stops);
  for (const int signal : stopSignals) sigaddset(&stops, signal);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  pollfd fds[2] = {{quit_[0], POLLIN, 0}, {stopRead, POLLIN, 0}};
  while (recordedStopSignal() == 0) {
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[0].revents != 0) return;
    char bytes[16];
    while (stopRead >= 0 && ::read(stopRead, bytes, sizeof bytes) > 0) {
    }
  }
  bool expected = false;
  if (!over_.compare_exchange_strong(expected, true)) return;
  const int signal = recordedStopSignal();
  lastWord_(signal);
  raiseDefault(signal);
}

}  // namespace pelmorin
