// The window's keyboard: SDL's key and text events as the chart's keys, one
// press one key (Alt with a character key typing it once, not twice), F11
// and Alt+Enter kept for full-screen, and a key already down when the
// keyboard comes to the window (the Escape or Enter that started the chart,
// say) counting for nothing, repeats and all, until every such key is let go.
#pragma once

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <string>

#include "present/pace/key_queue.h"

namespace pelmorin {

class WindowKeys {
 public:
  enum class Asked { nothing, fullScreenToggled };
  Asked keyDown(const SDL_KeyboardEvent& key);
  void keyUp(SDL_Window* window);
  void text(const char* text);
  void focusGained(SDL_Window* window);

  // The next key for the chart, one a frame.
  std::string take() { return keys_.take(); }
  bool escapeNext() const { return keys_.escapeNext(); }

 private:
  KeyQueue keys_;
  bool heldFromBefore_ = false;
  bool textOfAltKey_ = false;  // the next text is that of an Alt key already taken
};

}  // namespace pelmorin
