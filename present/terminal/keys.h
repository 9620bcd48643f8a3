// Turns the bytes a terminal sends for key presses into the chart's keys,
// in the texts of platform/key_codes.h, and sets apart the terminal's answers
// to our queries (device attributes, sizes, graphics replies), which are no
// keys and must never reach the chart as if typed.
// Pure: it is fed bytes and the time they were read, and never touches the
// terminal, so every timing case can be replayed in a test.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/key_codes.h"
#include "present/pace/key_queue.h"

namespace pelmorin {

// One answer of the terminal, as it came.
struct TerminalReport {
  // '[' for a control sequence ("ESC [ ? 62 ; 4 c"); 'P', '_' or ']' for a
  // device control, application or operating system string.
  char introducer = '[';
  // What follows the introducer: for '[' the parameters and the final byte
  // ("?62;4c"), for a string its text without the terminator.
  std::string body;

  bool operator==(const TerminalReport&) const = default;
};

class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;

  // An Escape with nothing after it for this long is the Escape key itself.
  static constexpr std::chrono::milliseconds escapeWait{30};
  // A string the terminal sends may pause longer than a key's bytes do (over
  // a slow link); one that stops for this long is dropped unfinished.
  static constexpr std::chrono::milliseconds stringWait{500};
  // How far apart the pieces of an answer due may come; so also how long
  // after the link has gone quiet an Escape key waits at most.
  static constexpr std::chrono::milliseconds answerGap{750};
  // Keys wait until the chart takes them, one a frame, in the one queue
  // every presenter keeps: a paste or a flood beyond it is dropped, except
  // that an Escape always finds a place.
  static constexpr std::size_t maxWaitingKeys = KeyQueue::limit;
  static constexpr std::size_t maxWaitingReports = 16;
  // The longest report kept; the rest of a longer one is dropped.
  static constexpr std::size_t longestReport = 1024;

  // Takes bytes read at `now`. A byte that follows an Escape or an unfinished
  // sequence by its wait or more does not continue it, unless an answer is
  // due and the byte carries on what may be its beginning.
  void feed(std::string_view bytes, Clock::time_point now);

  // Until `dueBy` the terminal owes us an answer, which a slow link may
  // deliver in pieces far apart: an Escape (or the start of a sequence)
  // that may be its beginning waits for the rest until then, or until the
  // link has brought nothing for answerGap, which gives up the answer. An
  // Escape key pressed meanwhile is still one, once the answer's own Escape
  // or any other key follows it, `dueBy` has passed or the link has gone
  // quiet. Nothing: no answer is due.
  void expectAnswer(std::optional<Clock::time_point> dueBy) { answerDueBy_ = dueBy; }

  // Settles a waiting Escape or unfinished sequence once its wait has passed
  // since its last byte; call it when time passes without bytes.
  void expire(Clock::time_point now);

  // When expire() would settle what is waiting; nothing when nothing waits.
  std::optional<Clock::time_point> deadline() const;

  bool hasKey() const { return !keys_.empty(); }
  // Whether the key take() hands back next is Escape.
  bool escapeIsNext() const { return keys_.escapeNext(); }

  // The oldest decoded key, "" when none.
  std::string take() { return keys_.take(); }

  bool hasReport() const { return !reports_.empty(); }
  // Nothing half-read and no report waiting: bytes fed now start afresh.
  bool idle() const { return state_ == State::ground && reports_.empty(); }
  // The oldest report; an empty one with introducer 0 when none.
  TerminalReport takeReport();

 private:
  enum class State {
    ground,
    escape,         // after ESC
    csi,            // after ESC [
    ss3,            // after ESC O
    linuxFunction,  // after ESC [ [
    stringStart,    // after ESC P, ESC _ or ESC ]: a string, or Alt with that key
    string,         // inside such a string
    stringEscape,   // an ESC inside a string: its terminator, or the next sequence
  };

  void takeByte(unsigned char byte);
  void takeGround(unsigned char byte);
  void takeEscape(unsigned char byte);
  bool takeCsi(unsigned char byte);
  bool takeSs3(unsigned char byte);
  bool takeLinuxFunction(unsigned char byte);
  void takeString(unsigned char byte);
  void takeStringEscape(unsigned char byte);
  std::chrono::milliseconds waitNow() const;
  // Whether what waits may be the beginning of an answer due at `now`, and
  // whether `byte` would carry it on.
  bool mayBeAnswer(Clock::time_point now) const;
  bool carriesAnswerOn(unsigned char byte) const;
  void settle();
  void finishCsi(unsigned char final);
  void finishString();
  void reset();
  void push(std::string key) { keys_.push(std::move(key)); }
  void pushExtended(unsigned char code) { push(extendedKeyText(code)); }

  State state_ = State::ground;
  std::string parameters_;  // the sequence's parameter bytes, or the string's text
  char introducer_ = 0;     // of the string being read
  Clock::time_point lastByte_{};
  std::optional<Clock::time_point> answerDueBy_;
  KeyQueue keys_;
  std::deque<TerminalReport> reports_;
};

}  // namespace pelmorin
