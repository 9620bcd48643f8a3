// Where the window stands on the screen: the size it opens at, its frame
// (known only a while after it is shown) fitted on the screen, full-screen
// and back to the very place it had, which a window manager adding its frame
// back may need to be asked for more than once.
#pragma once

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <chrono>

#include "present/scale/geometry.h"

namespace pelmorin {

class WindowPlace {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int windowedWidth = 1280;
  static constexpr int windowedHeight = 960;

  struct Opening {
    Uint32 flags;
    SDL_Rect place;
  };
  // The flags and place to open a window with: full-screen, or windowed at
  // 1280 x 960, or the largest 4:3 window the screen has room for.
  Opening opening(bool windowed);
  // The window opened as `opening` said.
  void opened(SDL_Window* window, bool windowed);

  // Once a frame, and while a frame is waited out.
  void fitFrameOnScreen();
  void keepWindowedPlace();

  void toggleFullScreen();
  void showCursorForMode() const;

 private:
  static SDL_Rect centredIn(const SDL_Rect& area, PixelSize size);

  SDL_Window* window_ = nullptr;
  SDL_Rect windowedPlace_{int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED), windowedWidth,
                          windowedHeight};
  bool usableKnown_ = false;
  SDL_Rect usableArea_{};           // of the screen, for the frame of a window
  Clock::time_point fitUntil_{};    // opened: the frame is fitted once known, till then
  Clock::time_point placeUntil_{};  // leaving full-screen: the place is kept till then
  Clock::time_point nextPlaceCheck_{};
};

}  // namespace pelmorin
