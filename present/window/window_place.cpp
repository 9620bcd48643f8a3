#include "present/window/window_place.h"

#include <algorithm>

namespace pelmorin {
namespace {

// After leaving full-screen, how long and how often the window's place is
// checked while a window manager puts its frame back.
constexpr auto placeTime = std::chrono::seconds(2);
constexpr auto placeCheckEvery = std::chrono::milliseconds(100);

}  // namespace

WindowPlace::Opening WindowPlace::opening(bool windowed) {
  Opening opening{
      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI,
      {int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED), windowedWidth, windowedHeight}};
  SDL_Rect usable{};
  usableKnown_ = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0;
  if (usableKnown_) usableArea_ = usable;
  if (!windowed) {
    opening.flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_GetDisplayBounds(0, &opening.place);
  } else if (usableKnown_) {
    opening.place = centredIn(usable, windowedSize(usable.w, usable.h));
  }
  return opening;
}

void WindowPlace::opened(SDL_Window* window, bool windowed) {
  window_ = window;
  if (windowed && usableKnown_) {
    fitUntil_ = Clock::now() + placeTime;
    fitFrameOnScreen();
  }
}

// The window manager has placed the frame by the time it is known, and keeps
// its corner as the window shrinks: the window fits the room from where it
// stands (asked to move it, window managers differ in what they take the
// place for).
void WindowPlace::fitFrameOnScreen() {
  if (Clock::now() >= fitUntil_) return;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0 ||
      top + left + bottom + right == 0)
    return;
  fitUntil_ = {};
  int x = 0, y = 0, width = 0, height = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  SDL_GetWindowSize(window_, &width, &height);
  const int roomX = std::max(x - left, usableArea_.x), roomY = std::max(y - top, usableArea_.y);
  const PixelSize framed = windowedSize(usableArea_.x + usableArea_.w - roomX - left - right,
                                        usableArea_.y + usableArea_.h - roomY - top - bottom);
  if (framed.width < width) SDL_SetWindowSize(window_, framed.width, framed.height);
}

SDL_Rect WindowPlace::centredIn(const SDL_Rect& area, PixelSize size) {
  return {area.x + (area.w - size.width) / 2, area.y + (area.h - size.height) / 2, size.width,
          size.height};
}

// Without a window manager (a bare X server) nobody resizes a window asked
// to go full-screen, so the window is first moved over the whole display by
// hand, and its own place is put back on the way out.
void WindowPlace::toggleFullScreen() {
  if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) {
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowSize(window_, windowedPlace_.w, windowedPlace_.h);
    SDL_SetWindowPosition(window_, windowedPlace_.x, windowedPlace_.y);
    // A window manager adds its frame back only after this, and until it
    // has, SDL takes the place asked for as the frame's: the place is
    // checked, and asked again, for a while after.
    placeUntil_ = Clock::now() + placeTime;
  } else {
    SDL_GetWindowPosition(window_, &windowedPlace_.x, &windowedPlace_.y);
    SDL_GetWindowSize(window_, &windowedPlace_.w, &windowedPlace_.h);
    SDL_Rect display{};
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display) == 0) {
      SDL_SetWindowPosition(window_, display.x, display.y);
      SDL_SetWindowSize(window_, display.w, display.h);
    }
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  showCursorForMode();
}

void WindowPlace::keepWindowedPlace() {
  const auto now = Clock::now();
  if (now >= placeUntil_ || now < nextPlaceCheck_) return;
  nextPlaceCheck_ = now + placeCheckEvery;
  if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) return;
  int x = 0, y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  if (x != windowedPlace_.x || y != windowedPlace_.y)
    SDL_SetWindowPosition(window_, windowedPlace_.x, windowedPlace_.y);
}

void WindowPlace::showCursorForMode() const {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_ShowCursor(full ? SDL_DISABLE : SDL_ENABLE);
}

}  // namespace pelmorin
