// The pace of the frames, the same for every presenter: a running deadline
// one period after the last, so that the average rate holds over any length
// of run; a frame that comes in late starts the rhythm again from there
// instead of rushing the next ones to catch up.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

namespace pelmorin {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // A frame longer than a day is as good as none coming; the cap also keeps
  // the deadline arithmetic far from overflowing at tiny rates.
  static constexpr double longestFrameSeconds = 86400;

  // `framesPerSecond` as the options give it: a rate above 0, infinity for
  // no pacing at all, or 0 for the presenter's own `defaultRate` (which may
  // itself be infinity).
  FramePacer(double framesPerSecond, double defaultRate) {
    const double rate = framesPerSecond > 0 ? framesPerSecond : defaultRate;
    if (rate > 0 && std::isfinite(rate)) {
      period_ = std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(std::min(1 / rate, longestFrameSeconds)));
      if (period_ <= Clock::duration::zero()) period_ = Clock::duration(1);
    }
  }

  // Unpaced: frames follow each other at once.
  bool paced() const { return period_.has_value(); }
  std::optional<Clock::duration> period() const { return period_; }

  // When the frame shown at `now` gives way to the next; `now` when unpaced.
  Clock::time_point nextDeadline(Clock::time_point now) {
    if (!period_) return now;
    deadline_ = started_ ? deadline_ + *period_ : now + *period_;
    started_ = true;
    if (deadline_ < now) deadline_ = now;
    return deadline_;
  }

  // The latest deadline given.
  Clock::time_point deadline() const { return deadline_; }

  // The next frame starts a new rhythm (after a pause, say).
  void restart() { started_ = false; }

 private:
  std::optional<Clock::duration> period_;
  Clock::time_point deadline_{};
  bool started_ = false;
};

}  // namespace pelmorin
