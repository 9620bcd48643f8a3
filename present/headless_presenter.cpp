#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "present/headless_presenter.h"
#include "present/stop_signals.h"

namespace pelmorin {
namespace {

using Clock = std::chrono::steady_clock;

// As in the terminal: a longer frame is as good as none coming, and the
// deadline arithmetic stays far from overflowing.
constexpr double longestFrameSeconds = 86400;

// Shows nothing and takes no keys: frames run as fast as they can, or at
// the rate asked for.
class HeadlessPresenter final : public Presenter {
 public:
  explicit HeadlessPresenter(double framesPerSecond) {
    if (framesPerSecond > 0 && std::isfinite(framesPerSecond))
      period_ = std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(std::min(1 / framesPerSecond, longestFrameSeconds)));
  }

  std::string present(const Picture&) override {
    if (period_ == Clock::duration::zero()) return {};
    const Clock::time_point now = Clock::now();
    deadline_ = paced_ ? deadline_ + period_ : now + period_;
    paced_ = true;
    if (deadline_ < now) deadline_ = now;  // late: start the rhythm again
    waitUntilDeadlineOrStop();
    return {};
  }

 private:
  // The stop signals stay blocked except inside ppoll, so that one coming
  // just before the wait still cuts it short: a long frame must not delay
  // the end.
  void waitUntilDeadlineOrStop() const {
    sigset_t stops, before;
    sigemptyset(&stops);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, &before);
    for (Clock::time_point now = Clock::now(); now < deadline_ && recordedStopSignal() == 0;
         now = Clock::now()) {
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline_ - now);
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
      const timespec span{static_cast<time_t>(seconds.count()),
                          static_cast<long>((left - seconds).count())};
      ppoll(nullptr, 0, &span, &before);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }

  Clock::duration period_ = Clock::duration::zero();
  Clock::time_point deadline_{};
  bool paced_ = false;
};

}  // namespace

std::unique_ptr<Presenter> openHeadlessPresenter(const PresenterOptions& options) {
  return std::make_unique<HeadlessPresenter>(options.framesPerSecond);
}

}  // namespace pelmorin
