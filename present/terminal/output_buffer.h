// What waits to be written to the terminal, on a descriptor that never
// blocks: each write goes as far as the terminal takes it now and the rest
// waits here, so that a slow terminal never holds up the frames' pace.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace pelmorin {

class OutputBuffer {
 public:
  // Whether a signal has asked for the end since the write began: a
  // descriptor that blocks after all then gives up at once.
  using EndAsked = std::function<bool()>;

  void setFd(int fd) { fd_ = fd; }
  int fd() const { return fd_; }

  // Adds bytes behind whatever waits; nothing once the terminal has gone.
  void append(std::string_view bytes);
  // Writes what waits until the terminal stops taking it; false once gone.
  bool writeWaiting(const EndAsked& endAsked);
  // Writes what waits for up to `patience` per stall; false when some is left.
  bool drain(std::chrono::milliseconds patience, const EndAsked& endAsked);
  // Writes everything, giving up (gone) on a terminal that takes nothing for
  // a second, and leaving the rest waiting once the end is asked for.
  bool writeAll(const EndAsked& endAsked);

  std::size_t waitingBytes() const { return waiting_.size() - written_; }
  bool gone() const { return gone_; }
  // Nobody is there any more: what waits is dropped and nothing more goes.
  void markGone();
  // Drops what waits.
  void discard();

 private:
  int fd_ = -1;
  bool gone_ = false;
  std::string waiting_;  // written up to written_
  std::size_t written_ = 0;
};

}  // namespace pelmorin
