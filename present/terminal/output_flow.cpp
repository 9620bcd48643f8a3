#include "present/terminal/output_flow.h"

#include <algorithm>

namespace pelmorin {

void OutputFlow::noteRoundTrip(Clock::duration roundTrip) {
  shortestRoundTrip_ = std::min(shortestRoundTrip_.value_or(roundTrip), roundTrip);
}

bool OutputFlow::maySend(std::size_t bytes, Clock::time_point now) {
  if (!acknowledged_) return true;
  forgetBefore(now);
  if (!silent_ && !onTheirWay_.empty() && now - lastAnswer_ > silenceAllowed) silent_ = true;
  if (silent_ || onTheirWay_.empty()) return true;
  if (onTheirWay_.size() >= mostFramesOnTheirWay) return false;
  // What the link carried in the window, at that rate for the window and a
  // round trip.
  const auto span = window + shortestRoundTrip_.value_or(Clock::duration::zero());
  const double room = static_cast<double>(bytesCarried_) * std::chrono::duration<double>(span) /
                      std::chrono::duration<double>(window);
  return static_cast<double>(bytesOnTheirWay_ + bytes) <= room;
}

void OutputFlow::sent(std::size_t bytes, Clock::time_point now) {
  if (!acknowledged_) return;
  if (onTheirWay_.empty() && !silent_) lastAnswer_ = now;
  if (onTheirWay_.size() == mostFramesOnTheirWay) {  // only while silent
    bytesOnTheirWay_ -= onTheirWay_.front().bytes;
    onTheirWay_.pop_front();
  }
  onTheirWay_.push_back({now, bytes});
  bytesOnTheirWay_ += bytes;
}

void OutputFlow::acknowledge(Clock::time_point now) {
  if (onTheirWay_.empty()) return;  // a late answer to a start-up query
  const Frame frame = onTheirWay_.front();
  onTheirWay_.pop_front();
  bytesOnTheirWay_ -= frame.bytes;
  carried_.emplace_back(now, frame.bytes);
  bytesCarried_ += frame.bytes;
  // A frame sent while the terminal was silent may have waited behind
  // others: its round trip says nothing of the link's.
  if (!silent_) noteRoundTrip(now - frame.sent);
  silent_ = false;
  lastAnswer_ = now;
  forgetBefore(now);
}

void OutputFlow::reset() {
  onTheirWay_.clear();
  bytesOnTheirWay_ = 0;
}

std::optional<OutputFlow::Clock::time_point> OutputFlow::answerDueBy() const {
  if (pacedByTime() || onTheirWay_.empty()) return std::nullopt;
  return lastAnswer_ + silenceAllowed;
}

void OutputFlow::forgetBefore(Clock::time_point now) {
  while (!carried_.empty() && now - carried_.front().first > window) {
    bytesCarried_ -= carried_.front().second;
    carried_.pop_front();
  }
}

}  // namespace pelmorin
