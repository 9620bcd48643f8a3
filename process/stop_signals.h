// SIGINT, SIGTERM and SIGHUP ask the chart to end; this is the one place
// that takes them, for every display alike. The handler only notes the
// signal; the frame loop then finishes its frame and everything is put back
// before the signal is raised again. A stop signal ignored when the chart
// started (under nohup, or `trap '' HUP`) stays ignored.
#pragma once

#include <array>
#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

namespace pelmorin {

// The signals that ask the chart to end.
inline constexpr std::array stopSignals = {SIGINT, SIGTERM, SIGHUP};

// Takes over the stop signals not ignored on entry; once is enough.
void installStopSignalHandlers();
// The first stop signal received, or 0: the one the chart ends by.
int recordedStopSignal();
// How many stop signals have come; a wait that sees it change gives way.
int stopSignalCount();
// Called by the handler after each stop signal (so it must be safe there),
// for a wait that would not otherwise wake; nullptr for none.
void wakeOnStopSignal(void (*wake)());
// Ends the process by `signal` with its default action (after clean-up).
[[noreturn]] void raiseDefault(int signal);

// While one lives, a stop signal ends the process at once, from a thread of
// its own: `lastWord` runs with the signal, then the process ends by it.
// For the steps where no frame loop looks at the signals and that may hang
// (connecting to a display that never answers).
class EndAtOnceOnStop {
 public:
  explicit EndAtOnceOnStop(std::function<void(int)> lastWord);
  ~EndAtOnceOnStop();
  EndAtOnceOnStop(const EndAtOnceOnStop&) = delete;
  EndAtOnceOnStop& operator=(const EndAtOnceOnStop&) = delete;

 private:
  void watch();

  std::function<void(int)> lastWord_;
  std::atomic<bool> over_{false};
  int quit_[2] = {-1, -1};
  std::thread watcher_;
};

}  // namespace pelmorin
