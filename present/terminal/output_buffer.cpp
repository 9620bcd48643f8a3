/*
 * Keeps unwritten output in one string with a count of how much of it has gone, so a partial write
 * only advances the count. writeWaiting makes the write calls; drain and writeAll call it first
 * and again whenever poll reports something. A failed write sets gone_, which nothing here clears,
 * and from then on append drops its bytes.
 */
#include "present/terminal/output_buffer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace pelmorin {

void OutputBuffer::append(std::string_view bytes) {
  if (gone_ || bytes.empty()) return;
  waiting_.append(bytes);
}

bool OutputBuffer::writeWaiting(const EndAsked& endAsked) {
  while (!gone_ && written_ < waiting_.size()) {
    const ssize_t n = ::write(fd_, waiting_.data() + written_, waiting_.size() - written_);
    if (n > 0) {
      written_ += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      if (endAsked()) break;  // standard output blocks
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      // A write that returns 0 lands here too.
      gone_ = true;  // EIO, EPIPE, ENXIO: nobody is there any more
    }
  }
  if (written_ == waiting_.size() || gone_) discard();
  return !gone_;
}

bool OutputBuffer::drain(std::chrono::milliseconds patience, const EndAsked& endAsked) {
  using Clock = std::chrono::steady_clock;
  // One deadline for the whole call: progress does not extend it.
  const Clock::time_point end = Clock::now() + patience;
  writeWaiting(endAsked);
  while (!gone_ && waitingBytes() > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    // A negative timeout would make poll wait without limit, so a passed deadline must return
    // first.
    if (left.count() <= 0) return false;
    pollfd ready{fd_, POLLOUT, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) == 0) return false;
    writeWaiting(endAsked);
  }
  return !gone_;
}

bool OutputBuffer::writeAll(const EndAsked& endAsked) {
  writeWaiting(endAsked);
  // Once the end is asked for, the rest stays queued and the result is still true.
  while (!gone_ && waitingBytes() > 0 && !endAsked()) {
    pollfd ready{fd_, POLLOUT, 0};
    const int outcome = poll(&ready, 1, 1000);
    if (outcome == 0) markGone();  // a terminal that takes nothing for a second
    else if (outcome < 0 && errno != EINTR) markGone();
    else if (outcome > 0) writeWaiting(endAsked);
  }
  return !gone_;
}

void OutputBuffer::markGone() {
  gone_ = true;
  discard();
}

void OutputBuffer::discard() {
  waiting_.clear();
  written_ = 0;
}

}  // namespace pelmorin
