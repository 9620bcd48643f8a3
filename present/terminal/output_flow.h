// How many frames may be on their way to the terminal. Each frame ends with
// a query the terminal answers only once it has taken every byte before it,
// so an answer acknowledges the oldest frame still on its way. A new frame
// goes out while the bytes on their way are no more than the link carried in
// the last half second: on a slow link that keeps the newest frame less than
// about a second from the screen, and frames that find the link busy are
// dropped; on a fast one frames follow without waiting for each answer.
// Pure: it is told what was sent and acknowledged, and when.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <utility>

namespace pelmorin {

class OutputFlow {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::chrono::milliseconds window{500};
  static constexpr std::size_t mostFramesOnTheirWay = 8;

  // acknowledged: the terminal answers the frames' query; without it only
  // the terminal's own buffer holds frames back.
  explicit OutputFlow(bool acknowledged) : acknowledged_(acknowledged) {}

  // Whether a frame of about `bytes` may go out now.
  bool maySend(std::size_t bytes, Clock::time_point now);
  void sent(std::size_t bytes);
  void acknowledge(Clock::time_point now);
  // Forgets the frames on their way (their answers may never come).
  void reset();

  std::size_t framesOnTheirWay() const { return onTheirWay_.size(); }

 private:
  void forgetBefore(Clock::time_point now);

  bool acknowledged_;
  std::deque<std::size_t> onTheirWay_;
  std::size_t bytesOnTheirWay_ = 0;
  std::deque<std::pair<Clock::time_point, std::size_t>> carried_;  // acknowledged lately
  std::size_t bytesCarried_ = 0;
};

}  // namespace pelmorin
