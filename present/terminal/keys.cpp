#include "present/terminal/keys.h"

namespace pelmorin {
namespace {

constexpr unsigned char escapeByte = 0x1b;
// Sequences longer than this are nobody's key; the rest of one is dropped.
constexpr std::size_t longestParameters = 32;

bool isParameterOrIntermediate(unsigned char byte) { return byte >= 0x20 && byte <= 0x3f; }
bool isFinal(unsigned char byte) { return byte >= 0x40 && byte <= 0x7e; }

char functionKey(int number) {
  if (number <= 10) return static_cast<char>(extendedKey::f1 + number - 1);
  return number == 11 ? extendedKey::f11 : extendedKey::f12;
}

// The key of a letter-ended sequence, both as CSI and SS3 send them.
char letterKey(unsigned char final) {
  switch (final) {
    case 'A': return extendedKey::up;
    case 'B': return extendedKey::down;
    case 'C': return extendedKey::right;
    case 'D': return extendedKey::left;
    case 'H': return extendedKey::home;
    case 'F': return extendedKey::end;
    case 'Z': return extendedKey::backTab;
    case 'P': return functionKey(1);
    case 'Q': return functionKey(2);
    case 'R': return functionKey(3);
    case 'S': return functionKey(4);
    default: return extendedKey::unknown;
  }
}

// The key of "ESC [ number ~".
char tildeKey(int number) {
  switch (number) {
    case 1: case 7: return extendedKey::home;
    case 2: return extendedKey::insert;
    case 3: return extendedKey::del;
    case 4: case 8: return extendedKey::end;
    case 5: return extendedKey::pageUp;
    case 6: return extendedKey::pageDown;
    case 11: case 12: case 13: case 14: case 15: return functionKey(number - 10);
    case 17: case 18: case 19: case 20: case 21: return functionKey(number - 11);
    case 23: return extendedKey::f11;
    case 24: return extendedKey::f12;
    default: return extendedKey::unknown;
  }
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
      if (parameters_.empty()) pushExtended(static_cast<char>('[' | 0x80));
      else pushExtended(extendedKey::unknown);
      break;
    case State::ss3: pushExtended(static_cast<char>('O' | 0x80)); break;
    case State::linuxFunction: pushExtended(extendedKey::unknown); break;
  }
  state_ = State::ground;
  parameters_.clear();
}

void KeyDecoder::takeByte(unsigned char byte) {
  switch (state_) {
    case State::ground:
      if (byte == escapeByte) state_ = State::escape;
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
        pushExtended(static_cast<char>(byte | 0x80));  // Alt+byte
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
        pushExtended(byte >= 'A' && byte <= 'E' ? functionKey(byte - 'A' + 1)
                                                : extendedKey::unknown);
        state_ = State::ground;
        return;
      }
      break;
  }
  // A byte that cannot belong to the sequence ends it unnamed and then counts
  // on its own (it may be the Escape of the next one).
  pushExtended(extendedKey::unknown);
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
