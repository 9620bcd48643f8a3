// A browser's key press as the chart's key text, the same text the terminal
// and the window give for the same key (platform/key_codes.h).
#pragma once

#include <string>
#include <string_view>

namespace pelmorin {

// What a keydown event says: its `key` (what the key types or its name,
// "a", "F1", "ArrowUp"), its `code` (the key's place on a US keyboard,
// "KeyA", "Digit1") and the modifiers held.
struct BrowserKey {
  std::string_view key;
  std::string_view code;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
};

// "" for a key the chart takes nothing from (Shift alone, a letter with the
// system key, a character beyond ASCII).
std::string keyFromBrowser(const BrowserKey& press);

// F11 and Alt+Enter switch full-screen on and off, as in the window; the
// chart never sees them.
bool isFullScreenKey(const BrowserKey& press);

}  // namespace pelmorin
