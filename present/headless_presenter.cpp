#include <poll.h>
#include <signal.h>

#include <chrono>
#include <limits>

#include "present/headless_presenter.h"
#include "present/pace/frame_pacer.h"
#include "present/precise_poll.h"
#include "process/stop_signals.h"

namespace pelmorin {
namespace {

using Clock = std::chrono::steady_clock;

// Shows nothing and takes no keys: frames run as fast as they can, or at
// the rate asked for.
class HeadlessPresenter final : public Presenter {
 public:
  explicit HeadlessPresenter(double framesPerSecond)
      : pacer_(framesPerSecond, std::numeric_limits<double>::infinity()) {}

  std::string present(const Picture&) override {
    if (!pacer_.paced()) return {};
    waitUntilDeadlineOrStop(pacer_.nextDeadline(Clock::now()));
    return {};
  }

 private:
  // The stop signals stay blocked except inside ppoll, so that one coming
  // just before the wait still cuts it short: a long frame must not delay
  // the end.
  static void waitUntilDeadlineOrStop(Clock::time_point deadline) {
    sigset_t stops, before;
    sigemptyset(&stops);
    for (const int signal : stopSignals) sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, &before);
    for (Clock::time_point now = Clock::now(); now < deadline && recordedStopSignal() == 0;
         now = Clock::now()) {
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now);
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
      const timespec span{static_cast<time_t>(seconds.count()),
                          static_cast<long>((left - seconds).count())};
      precisePoll(nullptr, 0, &span, &before);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }

  FramePacer pacer_;
};

}  // namespace

std::unique_ptr<Presenter> openHeadlessPresenter(const PresenterOptions& options) {
  return std::make_unique<HeadlessPresenter>(options.framesPerSecond);
}

}  // namespace pelmorin
