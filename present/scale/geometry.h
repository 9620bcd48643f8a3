// Where the picture lands on a window or a screen: the 640 x 200 picture was
// made for a 4:3 display (each pixel 2.4 times as tall as wide), so it is shown at that
// shape, as large as fits, centred, with bars on the spare sides.
#pragma once

#include <cstdint>
#include <optional>

namespace pelmorin {

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

// The largest centred 4:3 rectangle inside an output of this many pixels;
// never narrower or shorter than one pixel, even for an empty output.
PixelRect letterboxRect(int outputWidth, int outputHeight);

// Pixels in rows `pitch` bytes apart: a window's surface, a console's buffer,
// or a part of one.
struct PixelSurface {
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
  int bytesPerPixel = 4;
};

// The part of `surface` that `rect` covers, to draw in; nothing when the
// rectangle is empty or reaches outside the surface, or the surface's rows
// overlap: whatever the geometry says, nothing is written past a surface.
std::optional<PixelSurface> areaOf(const PixelSurface& surface, const PixelRect& rect);

// A window's first size: the largest 4:3 that fits an area of the screen
// (a whole number of 4 x 3 steps), and no larger than 1280 x 960.
PixelSize windowedSize(int areaWidth, int areaHeight);

}  // namespace pelmorin
