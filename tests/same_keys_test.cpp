// A key is the same text to the chart whether a terminal or a window read it.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "platform/key_codes.h"
#include "present/terminal/keys.h"
#include "present/window/sdl_keys.h"

namespace pelmorin {
namespace {

// One key press in both forms, what a terminal sends and what SDL reports, with the single text
// that both must become.
struct NamedKey {
  const char* name;
  std::string terminalBytes;  // as xterm sends it
  SDL_Keycode sym;
  // A mask of SDL modifier bits, joined with | when several are held.
  Uint16 mod;
  std::string text;  // what the chart gets
};

void PrintTo(const NamedKey& key, std::ostream* out) { *out << key.name; }

// Passes the bytes through a new decoder, so nothing is left over from another key, and returns
// the one key they make.
std::string fromTerminal(const std::string& bytes) {
  using namespace std::chrono_literals;
  KeyDecoder decoder;
  // The times are handed to the decoder, so the second that passes below costs no waiting.
  const KeyDecoder::Clock::time_point start{};
  decoder.feed(bytes, start);
  // A lone escape byte could be the start of a longer sequence, such as those of the arrow keys.
  // Letting time run out settles that it was the Escape key.
  decoder.expire(start + 1s);
  std::string key = decoder.take();
  // Checked after take(), so a sequence split into two keys shows up as one left behind.
  EXPECT_FALSE(decoder.hasKey()) << "one key press gave more than one key";
  return key;
}

class SameKey : public ::testing::TestWithParam<NamedKey> {};

TEST_P(SameKey, FromTheTerminalAndTheWindow) {
  const NamedKey& key = GetParam();
  EXPECT_EQ(fromTerminal(key.terminalBytes), key.text);
  EXPECT_EQ(keyFromSdl(key.sym, key.mod), key.text);
}

std::string extended(unsigned char code) { return extendedKeyText(code); }

// Some literals are split, as in "\x1b" "a", because a hex escape takes in every hex digit after
// it: unsplit, a, A, 1 or 0 would become part of the number. The letters q, m and x are not hex
// digits and need no split. Some rows change the input on the way: Backspace arrives from the
// terminal as \x7f and becomes \b, and Alt gives the same code for A with or without Shift.
INSTANTIATE_TEST_SUITE_P(
    Keys, SameKey,
    // clang-format off
    ::testing::Values(
        NamedKey{"F1", "\x1bOP", SDLK_F1, KMOD_NONE, extended(59)},
        NamedKey{"F2", "\x1bOQ", SDLK_F2, KMOD_NONE, extended(60)},
        NamedKey{"F3", "\x1bOR", SDLK_F3, KMOD_NONE, extended(61)},
        NamedKey{"F4", "\x1bOS", SDLK_F4, KMOD_NONE, extended(62)},
        NamedKey{"F5", "\x1b[15~", SDLK_F5, KMOD_NONE, extended(63)},
        NamedKey{"F6", "\x1b[17~", SDLK_F6, KMOD_NONE, extended(64)},
        NamedKey{"F7", "\x1b[18~", SDLK_F7, KMOD_NONE, extended(65)},
        NamedKey{"F8", "\x1b[19~", SDLK_F8, KMOD_NONE, extended(66)},
        NamedKey{"F9", "\x1b[20~", SDLK_F9, KMOD_NONE, extended(67)},
        NamedKey{"F10", "\x1b[21~", SDLK_F10, KMOD_NONE, extended(68)},
        NamedKey{"F11", "\x1b[23~", SDLK_F11, KMOD_NONE, extended(133)},
        NamedKey{"F12", "\x1b[24~", SDLK_F12, KMOD_NONE, extended(134)},
        NamedKey{"Up", "\x1b[A", SDLK_UP, KMOD_NONE, extended(72)},
        NamedKey{"Down", "\x1b[B", SDLK_DOWN, KMOD_NONE, extended(80)},
        NamedKey{"Right", "\x1b[C", SDLK_RIGHT, KMOD_NONE, extended(77)},
        NamedKey{"Left", "\x1b[D", SDLK_LEFT, KMOD_NONE, extended(75)},
        NamedKey{"Home", "\x1b[H", SDLK_HOME, KMOD_NONE, extended(71)},
        NamedKey{"End", "\x1b[F", SDLK_END, KMOD_NONE, extended(79)},
        NamedKey{"Insert", "\x1b[2~", SDLK_INSERT, KMOD_NONE, extended(82)},
        NamedKey{"Delete", "\x1b[3~", SDLK_DELETE, KMOD_NONE, extended(83)},
        NamedKey{"PageUp", "\x1b[5~", SDLK_PAGEUP, KMOD_NONE, extended(73)},
        NamedKey{"PageDown", "\x1b[6~", SDLK_PAGEDOWN, KMOD_NONE, extended(81)},
        NamedKey{"ShiftTab", "\x1b[Z", SDLK_TAB, KMOD_LSHIFT, extended(15)},
        NamedKey{"AltA", "\x1b" "a", SDLK_a, KMOD_LALT, extended(30)},
        NamedKey{"AltShiftA", "\x1b" "A", SDLK_a, KMOD_LALT | KMOD_LSHIFT, extended(30)},
        NamedKey{"AltQ", "\x1bq", SDLK_q, KMOD_LALT, extended(16)},
        NamedKey{"AltM", "\x1bm", SDLK_m, KMOD_LALT, extended(50)},
        NamedKey{"AltX", "\x1bx", SDLK_x, KMOD_LALT, extended(45)},
        NamedKey{"AltOne", "\x1b" "1", SDLK_1, KMOD_LALT, extended(120)},
        NamedKey{"AltZero", "\x1b" "0", SDLK_0, KMOD_LALT, extended(129)},
        NamedKey{"Escape", "\x1b", SDLK_ESCAPE, KMOD_NONE, "\x1b"},
        NamedKey{"Enter", "\r", SDLK_RETURN, KMOD_NONE, "\r"},
        NamedKey{"Tab", "\t", SDLK_TAB, KMOD_NONE, "\t"},
        NamedKey{"Backspace", "\x7f", SDLK_BACKSPACE, KMOD_NONE, "\b"},
        NamedKey{"CtrlC", "\x03", SDLK_c, KMOD_LCTRL, "\x03"}),
    // clang-format on
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace pelmorin
