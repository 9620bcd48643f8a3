#include "present/terminal/keys.h"

#include <algorithm>

namespace pelmorin {
namespace {

constexpr unsigned char escapeByte = 0x1b;
constexpr unsigned char deleteByte = 0x7f;
constexpr unsigned char bellByte = 0x07;
// Sequences longer than this are nobody's key nor any answer we ask for;
// the rest of one is dropped.
constexpr std::size_t longestParameters = 64;

bool isParameterOrIntermediate(unsigned char byte) { return byte >= 0x20 && byte <= 0x3f; }
bool isFinal(unsigned char byte) { return byte >= 0x40 && byte <= 0x7e; }

// The strings a terminal answers with: device control, application program
// command and operating system command.
bool startsString(unsigned char byte) { return byte == 'P' || byte == '_' || byte == ']'; }

// No key sends a private marker or these finals; answers to our queries do
// (device attributes "?62c" and ">1;10;0c", status "0n", sizes "6;20;9t",
// graphics geometry "?2;0;640;408S").
bool isReport(const std::string& parameters, unsigned char final) {
  if (!parameters.empty() && (parameters[0] == '?' || parameters[0] == '>' || parameters[0] == '='))
    return true;
  return final == 'c' || final == 'n' || final == 't';
}

// The key of a letter-ended sequence, both as CSI and SS3 send them.
unsigned char letterKey(unsigned char final) {
  switch (final) {
    case 'A': return keyCode::up;
    case 'B': return keyCode::down;
    case 'C': return keyCode::right;
    case 'D': return keyCode::left;
    case 'H': return keyCode::home;
    case 'F': return keyCode::end;
    case 'Z': return keyCode::backTab;
    case 'P': return functionKeyCode(1);
    case 'Q': return functionKeyCode(2);
    case 'R': return functionKeyCode(3);
    case 'S': return functionKeyCode(4);
    default: return keyCode::unknown;
  }
}

// The key of "ESC [ number ~".
unsigned char tildeKey(int number) {
  // clang-format off
  switch (number) {
    case 1: case 7: return keyCode::home;
    case 2: return keyCode::insert;
    case 3: return keyCode::del;
    case 4: case 8: return keyCode::end;
    case 5: return keyCode::pageUp;
    case 6: return keyCode::pageDown;
    case 11: case 12: case 13: case 14: case 15: return functionKeyCode(number - 10);
    case 17: case 18: case 19: case 20: case 21: return functionKeyCode(number - 11);
    case 23: case 24: return functionKeyCode(number - 12);
    default: return keyCode::unknown;
  }
  // clang-format on
}

int firstNumber(const std::string& parameters) {
  int number = 0;
  for (const char ch : parameters) {
    if (ch < '0' || ch > '9') break;
    if (number < 1000) number = number * 10 + (ch - '0');
  }
  return number;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, Clock::time_point now) {
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    // No control sequence holds an Escape: in the middle of an answer it is
    // the key, pressed while the answer was on its way.
    if (byte == escapeByte && state_ == State::csi && mayBeAnswer(now)) {
      push(escapeKeyText);
      continue;
    }
    if (state_ != State::ground && now - lastByte_ >= waitNow() &&
        !(mayBeAnswer(now) && carriesAnswerOn(byte)))
      settle();
    takeByte(byte);
    lastByte_ = now;
  }
}

void KeyDecoder::expire(Clock::time_point now) {
  if (state_ != State::ground && now - lastByte_ >= waitNow() && !mayBeAnswer(now)) settle();
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::deadline() const {
  if (state_ == State::ground) return std::nullopt;
  const Clock::time_point settles = lastByte_ + waitNow();
  if (mayBeAnswer(settles))
    return std::max(settles, std::min(*answerDueBy_, lastByte_ + answerGap));
  return settles;
}

// Answers are control sequences and strings, never SS3 or the console's
// function keys. The last byte read is the last of what waits: the link has
// brought nothing since.
bool KeyDecoder::mayBeAnswer(Clock::time_point now) const {
  if (!answerDueBy_ || now >= *answerDueBy_ || now - lastByte_ >= answerGap) return false;
  return state_ == State::escape || state_ == State::csi || state_ == State::stringStart ||
         state_ == State::string || state_ == State::stringEscape;
}

bool KeyDecoder::carriesAnswerOn(unsigned char byte) const {
  switch (state_) {
    case State::escape: return byte == '[' || startsString(byte);
    case State::csi: return isParameterOrIntermediate(byte) || isFinal(byte);
    case State::stringStart:
    case State::string:
    case State::stringEscape: return true;
    default: return false;
  }
}

std::chrono::milliseconds KeyDecoder::waitNow() const {
  return state_ == State::string || state_ == State::stringEscape ? stringWait : escapeWait;
}

TerminalReport KeyDecoder::takeReport() {
  if (reports_.empty()) return {0, {}};
  TerminalReport report = std::move(reports_.front());
  reports_.pop_front();
  return report;
}

void KeyDecoder::reset() {
  state_ = State::ground;
  parameters_.clear();
}

// What waited too long: an Escape alone is the key; "ESC [" and "ESC O" alone
// are Alt+[ and Alt+O, "ESC P" alone Alt+P; anything longer was a sequence
// cut short, and an unfinished string is dropped.
void KeyDecoder::settle() {
  switch (state_) {
    case State::ground: break;
    case State::escape: push(escapeKeyText); break;
    case State::csi:
      if (parameters_.empty()) pushExtended(altKeyCode('['));
      else pushExtended(keyCode::unknown);
      break;
    case State::ss3: pushExtended(altKeyCode('O')); break;
    case State::linuxFunction: pushExtended(keyCode::unknown); break;
    case State::stringStart: pushExtended(altKeyCode(introducer_)); break;
    case State::string:
    case State::stringEscape: break;
  }
  reset();
}

void KeyDecoder::takeByte(unsigned char byte) {
  bool taken = true;
  switch (state_) {
    case State::ground: takeGround(byte); return;
    case State::escape: takeEscape(byte); return;
    case State::csi: taken = takeCsi(byte); break;
    case State::ss3: taken = takeSs3(byte); break;
    case State::linuxFunction: taken = takeLinuxFunction(byte); break;
    case State::stringStart:
      state_ = State::string;
      takeString(byte);
      return;
    case State::string: takeString(byte); return;
    case State::stringEscape: takeStringEscape(byte); return;
  }
  if (taken) return;
  // A byte that cannot belong to the sequence ends it unnamed and then counts
  // on its own (it may be the Escape of the next one).
  pushExtended(keyCode::unknown);
  reset();
  takeByte(byte);
}

void KeyDecoder::takeGround(unsigned char byte) {
  if (byte == escapeByte) state_ = State::escape;
  else if (byte == deleteByte) push("\b");  // what most terminals send for Backspace
  else push(std::string(1, static_cast<char>(byte)));
}

void KeyDecoder::takeEscape(unsigned char byte) {
  if (byte == '[') {
    state_ = State::csi;
  } else if (byte == 'O') {
    state_ = State::ss3;
  } else if (startsString(byte)) {
    state_ = State::stringStart;
    introducer_ = static_cast<char>(byte);
  } else if (byte == escapeByte) {
    push(escapeKeyText);  // the first of two Escapes stands alone
  } else {
    pushExtended(altKeyCode(static_cast<char>(byte)));  // Alt+key
    state_ = State::ground;
  }
}

bool KeyDecoder::takeCsi(unsigned char byte) {
  if (isParameterOrIntermediate(byte)) {
    if (parameters_.size() < longestParameters) parameters_.push_back(static_cast<char>(byte));
    return true;
  }
  if (!isFinal(byte)) return false;
  if (byte == '[' && parameters_.empty()) {
    state_ = State::linuxFunction;  // the Linux console's "ESC [ [ A" for F1
    return true;
  }
  finishCsi(byte);
  return true;
}

bool KeyDecoder::takeSs3(unsigned char byte) {
  if (isParameterOrIntermediate(byte)) return true;  // a modifier some terminals add
  if (!isFinal(byte)) return false;
  pushExtended(letterKey(byte));
  state_ = State::ground;
  return true;
}

bool KeyDecoder::takeLinuxFunction(unsigned char byte) {
  if (!isFinal(byte)) return false;
  pushExtended(byte >= 'A' && byte <= 'E' ? functionKeyCode(byte - 'A' + 1) : keyCode::unknown);
  state_ = State::ground;
  return true;
}

// Strings end at ST (ESC \) or, as operating system commands may, at BEL.
void KeyDecoder::takeString(unsigned char byte) {
  if (byte == escapeByte) {
    state_ = State::stringEscape;
  } else if (byte == bellByte) {
    finishString();
  } else if (parameters_.size() < longestReport) {
    parameters_.push_back(static_cast<char>(byte));
  }
}

// An ESC that is not the terminator ends the string unfinished (it is
// dropped) and starts a sequence of its own.
void KeyDecoder::takeStringEscape(unsigned char byte) {
  if (byte == '\\') {
    finishString();
    return;
  }
  reset();
  state_ = State::escape;
  takeEscape(byte);
}

void KeyDecoder::finishCsi(unsigned char final) {
  if (isReport(parameters_, final)) {
    parameters_.push_back(static_cast<char>(final));
    if (reports_.size() == maxWaitingReports) reports_.pop_front();
    reports_.push_back({'[', std::move(parameters_)});
  } else {
    pushExtended(final == '~' ? tildeKey(firstNumber(parameters_)) : letterKey(final));
  }
  reset();
}

void KeyDecoder::finishString() {
  if (reports_.size() == maxWaitingReports) reports_.pop_front();
  reports_.push_back({introducer_, std::move(parameters_)});
  reset();
}

}  // namespace pelmorin
