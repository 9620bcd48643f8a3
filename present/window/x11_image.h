// The window's pixels in shared memory of our own on a local X display.
// SDL's window surface waits for the display to finish every update, a round
// trip and a second wake-up each frame; this image is only sent. The display
// takes requests in order, so whatever part of it a frame writes is sent
// again by that frame, and the last frame sent is what stays on the screen.
#pragma once

#include <SDL.h>

#include <memory>
#include <span>

namespace pelmorin {

class X11SharedImage {
 public:
  // An image for the window when it is on an X display that shares memory
  // with this process and has 32-bit pixels of 8-bit channels; else nullptr.
  static std::unique_ptr<X11SharedImage> open(SDL_Window* window);
  ~X11SharedImage();
  X11SharedImage(const X11SharedImage&) = delete;
  X11SharedImage& operator=(const X11SharedImage&) = delete;

  // The image at the window's present size, as a surface to draw in (its
  // pixels are the shared ones); nullptr when it cannot be made.
  SDL_Surface* fitWindow();
  // An area of the window, shown from the same area of the image, or with
  // `repeatOf` set, every row of it from that row of the image.
  struct Area {
    SDL_Rect rect{};
    int repeatOf = -1;
  };
  // Sends these areas of the image to the window.
  void send(std::span<const Area> areas);
  void sendWhole();

 private:
  struct Shared;
  explicit X11SharedImage(std::unique_ptr<Shared> shared);
  void release();

  std::unique_ptr<Shared> shared_;
};

}  // namespace pelmorin
