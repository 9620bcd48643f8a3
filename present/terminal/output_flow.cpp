#include "present/terminal/output_flow.h"

namespace pelmorin {

bool OutputFlow::maySend(std::size_t bytes, Clock::time_point now) {
  if (!acknowledged_ || onTheirWay_.empty()) return true;
  if (onTheirWay_.size() >= mostFramesOnTheirWay) return false;
  forgetBefore(now);
  return bytesOnTheirWay_ + bytes <= bytesCarried_;
}

void OutputFlow::sent(std::size_t bytes) {
  if (!acknowledged_) return;
  onTheirWay_.push_back(bytes);
  bytesOnTheirWay_ += bytes;
}

void OutputFlow::acknowledge(Clock::time_point now) {
  if (onTheirWay_.empty()) return;  // a late answer to a start-up query
  const std::size_t bytes = onTheirWay_.front();
  onTheirWay_.pop_front();
  bytesOnTheirWay_ -= bytes;
  carried_.emplace_back(now, bytes);
  bytesCarried_ += bytes;
  forgetBefore(now);
}

void OutputFlow::reset() {
  onTheirWay_.clear();
  bytesOnTheirWay_ = 0;
}

void OutputFlow::forgetBefore(Clock::time_point now) {
  while (!carried_.empty() && now - carried_.front().first > window) {
    bytesCarried_ -= carried_.front().second;
    carried_.pop_front();
  }
}

}  // namespace pelmorin
