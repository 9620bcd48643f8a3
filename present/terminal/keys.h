// Turns the bytes a terminal sends for key presses into the chart's keys,
// in the texts of platform/key_codes.h.
// Pure: it is fed bytes and the time they were read, and never touches the
// terminal, so every timing case can be replayed in a test.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/key_codes.h"

namespace pelmorin {

class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;

  // An Escape with nothing after it for this long is the Escape key itself.
  static constexpr std::chrono::milliseconds escapeWait{30};

  // Takes bytes read at `now`. A byte that follows an Escape or an unfinished
  // sequence by escapeWait or more does not continue it.
  void feed(std::string_view bytes, Clock::time_point now);

  // Settles a waiting Escape or unfinished sequence once escapeWait has passed
  // since its last byte; call it when time passes without bytes.
  void expire(Clock::time_point now);

  // When expire() would settle what is waiting; nothing when nothing waits.
  std::optional<Clock::time_point> deadline() const;

  bool hasKey() const { return !keys_.empty(); }

  // The oldest decoded key, "" when none.
  std::string take();

 private:
  enum class State { ground, escape, csi, ss3, linuxFunction };

  void takeByte(unsigned char byte);
  void settle();
  void finishCsi(unsigned char final);
  void push(std::string key) { keys_.push_back(std::move(key)); }
  void pushExtended(unsigned char code) { push(extendedKeyText(code)); }

  State state_ = State::ground;
  std::string parameters_;  // the parameter bytes of the sequence so far
  Clock::time_point lastByte_{};
  std::deque<std::string> keys_;
};

}  // namespace pelmorin
