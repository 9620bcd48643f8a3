// Turns the bytes a terminal sends for key presses into the chart's keys.
// Pure: it is fed bytes and the time they were read, and never touches the
// terminal, so every timing case can be replayed in a test.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace pelmorin {

// The second byte of the "\0"-led keys. The navigation and function keys take
// the codes a PC keyboard gives them; Alt+key is the key's byte with bit 7 set.
namespace extendedKey {
inline constexpr char unknown = 0;  // a sequence we have no name for
inline constexpr char backTab = 15;
inline constexpr char f1 = 59;  // F1-F10 are 59-68
inline constexpr char home = 71;
inline constexpr char up = 72;
inline constexpr char pageUp = 73;
inline constexpr char left = 75;
inline constexpr char right = 77;
inline constexpr char end = 79;
inline constexpr char down = 80;
inline constexpr char pageDown = 81;
inline constexpr char insert = 82;
inline constexpr char del = 83;
inline constexpr char f11 = 87;
inline constexpr char f12 = 88;
}  // namespace extendedKey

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
  void pushExtended(char code) { push(std::string{'\0', code}); }

  State state_ = State::ground;
  std::string parameters_;  // the parameter bytes of the sequence so far
  Clock::time_point lastByte_{};
  std::deque<std::string> keys_;
};

}  // namespace pelmorin
