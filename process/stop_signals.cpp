#include "process/stop_signals.h"

#include <csignal>
#include <cstdlib>

namespace pelmorin {
namespace {
volatile std::sig_atomic_t stopSignal = 0;

void recordStop(int signal) { stopSignal = signal; }
}  // namespace

void installStopSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = recordStop;
  sigemptyset(&action.sa_mask);
  for (const int signal : stopSignals) sigaction(signal, &action, nullptr);
}

int recordedStopSignal() { return stopSignal; }

void raiseDefault(int signal) {
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  std::_Exit(128 + signal);
}

}  // namespace pelmorin
