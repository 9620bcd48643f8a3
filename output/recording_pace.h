// How a recording keeps time. Each frame lasts one period of the pace the
// chart was asked for, or of 60 frames a second where it names none (max,
// headless, a display's own refresh). GIF counts in hundredths, so every
// delay is the time to the end of its frames rounded down, with what was
// dropped carried into the next. Browsers stretch a delay under 2 hundredths
// to a tenth of a second, so above 50 frames a second frames are joined in
// groups long enough for 2.
#pragma once

#include <algorithm>
#include <cmath>

#include "present/pace/frame_pacer.h"

namespace pelmorin {

class RecordingPace {
 public:
  static constexpr double assumedRate = 60;
  static constexpr long long shortestDelay = 2;  // hundredths
  // Groups are capped so that the arithmetic below stays exact; at a pace
  // that fast, one group is as good as the whole run.
  static constexpr long long mostFramesJoined = 1LL << 40;

  // `framesPerSecond` as the options give it: above 0, 0 for the
  // presenter's default, infinity for max.
  explicit RecordingPace(double framesPerSecond) {
    rate_ = framesPerSecond > 0 && std::isfinite(framesPerSecond) ? framesPerSecond : assumedRate;
    // Nothing waits longer than the pacer's longest frame.
    rate_ =
        std::max<long double>(rate_, 1 / static_cast<long double>(FramePacer::longestFrameSeconds));
    const long double joined = std::ceil(shortestDelay * rate_ / 100);
    framesJoined_ = joined >= mostFramesJoined ? mostFramesJoined : static_cast<long long>(joined);
    if (framesJoined_ < 1) framesJoined_ = 1;
    // The ceiling above may land one short where the division rounded.
    if (framesJoined_ < mostFramesJoined && hundredthsOf(framesJoined_) < shortestDelay)
      ++framesJoined_;
  }

  // Frames per second the delays follow.
  long double rate() const { return rate_; }

  // How many frames make one frame of the recording: 1 up to 50 a second.
  long long framesJoined() const { return framesJoined_; }

  // Whole hundredths from the start of the run to the start of `frame`. A
  // rate typed in decimals is seldom exact in binary: --fps=0.001 makes
  // 99,999.99999999999 hundredths a frame, which is meant as 100,000.
  long long hundredthsBefore(long long frame) const {
    return static_cast<long long>(std::floor(hundredthsOf(frame) + 1e-6L));
  }

 private:
  long double hundredthsOf(long long frames) const {
    return static_cast<long double>(frames) * 100 / rate_;
  }

  long double rate_ = assumedRate;
  long long framesJoined_ = 1;
};

}  // namespace pelmorin
