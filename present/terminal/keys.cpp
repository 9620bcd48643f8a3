#include "present/terminal/keys.h"

namespace pelmorin {
namespace {

constexpr unsigned char escapeByte = 0x1b;
constexpr unsigned char deleteByte = 0x7f;
// Sequences longer than this are nobody's key; the rest of one is dropped.
constexpr std::size_t longestParameters = 32;

bool isParameterOrIntermediate(unsigned char byte) { return byte >= 0x20 && byte <= 0x3f; }
bool isFinal(unsigned char byte) { return byte >= 0x40 && byte <= 0x7e; }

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
    if (state_ != State::ground && now - lastByte_ >= escapeWait) settle();
    takeByte(static_cast<unsigned char>(ch));
    lastByte_ = now;
  }
}

void KeyDecoder::expire(Clock::time_point now) {
  if (state_ != State::ground && now - lastByte_ >= escapeWait) settle();
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::deadline() const {
  if (state_ == State::ground) return std::nullopt;
  return lastByte_ + escapeWait;
}

std::string KeyDecoder::take() {
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

// What waited too long: an Escape alone is the key; "ESC [" and "ESC O" alone
// are Alt+[ and Alt+O; anything longer was a sequence cut short.
void KeyDecoder::settle() {
  switch (state_) {
    case State::ground: break;
    case State::escape: push("\x1b"); break;
    case State::csi:
      if (parameters_.empty()) pushExtended(altKeyCode('['));
      else pushExtended(keyCode::unknown);
      break;
    case State::ss3: pushExtended(altKeyCode('O')); break;
    case State::linuxFunction: pushExtended(keyCode::unknown); break;
  }
  state_ = State::ground;
  parameters_.clear();
}

void KeyDecoder::takeByte(unsigned char byte) {
  switch (state_) {
    case State::ground:
      if (byte == escapeByte) state_ = State::escape;
      else if (byte == deleteByte) push("\b");  // what most terminals send for Backspace
      else push(std::string(1, static_cast<char>(byte)));
      return;

    case State::escape:
      if (byte == '[') {
        state_ = State::csi;
      } else if (byte == 'O') {
        state_ = State::ss3;
      } else if (byte == escapeByte) {
        push("\x1b");  // the first of two Escapes stands alone
      } else {
        pushExtended(altKeyCode(static_cast<char>(byte)));  // Alt+key
        state_ = State::ground;
      }
      return;

    case State::csi:
      if (isParameterOrIntermediate(byte)) {
        if (parameters_.size() < longestParameters) parameters_.push_back(static_cast<char>(byte));
        return;
      }
      if (isFinal(byte)) {
        if (byte == '[' && parameters_.empty()) {
          state_ = State::linuxFunction;  // the Linux console's "ESC [ [ A" for F1
          return;
        }
        finishCsi(byte);
        return;
      }
      break;

    case State::ss3:
      if (isParameterOrIntermediate(byte)) return;  // a modifier some terminals add
      if (isFinal(byte)) {
        pushExtended(letterKey(byte));
        state_ = State::ground;
        return;
      }
      break;

    case State::linuxFunction:
      if (isFinal(byte)) {
        pushExtended(byte >= 'A' && byte <= 'E' ? functionKeyCode(byte - 'A' + 1)
                                                : keyCode::unknown);
        state_ = State::ground;
        return;
      }
      break;
  }
  // A byte that cannot belong to the sequence ends it unnamed and then counts
  // on its own (it may be the Escape of the next one).
  pushExtended(keyCode::unknown);
  state_ = State::ground;
  parameters_.clear();
  takeByte(byte);
}

void KeyDecoder::finishCsi(unsigned char final) {
  pushExtended(final == '~' ? tildeKey(firstNumber(parameters_)) : letterKey(final));
  state_ = State::ground;
  parameters_.clear();
}

}  // namespace pelmorin
