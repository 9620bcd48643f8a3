/*
 * Fits a centred 4:3 rectangle into an output of any size, then finds whole-number enlargements of
 * the picture that cover a given destination. Both steps depend only on their arguments.
 */
#include "platform/window_geometry.h"

#include <algorithm>
#include <cstdint>

#include "platform/picture.h"

namespace pelmorin {
namespace {

// 640 pixels across by 200 rows each 2.4 times as tall: 640 : 480.
constexpr std::int64_t shapeWide = 4;
constexpr std::int64_t shapeTall = 3;

// Rounds up, so 960 rows from 200 give a factor of 5. A positive texture limit can lower that, but
// never below 1; zero or less means no limit.
int wholeFactor(int destination, int picture, int maxTexture) {
  int factor = std::max(1, (destination + picture - 1) / picture);
  if (maxTexture > 0) factor = std::min(factor, std::max(1, maxTexture / picture));
  return factor;
}

}  // namespace

PixelRect letterboxRect(int outputWidth, int outputHeight) {
  const std::int64_t w = std::max(1, outputWidth);
  const std::int64_t h = std::max(1, outputHeight);
  std::int64_t width = w;
  std::int64_t height = h;
  // Rounded to the nearest pixel; the rounding never overshoots the output.
  if (w * shapeTall > h * shapeWide) {
    // Too wide, so the height stays: 1920 x 1080 gives (4320 + 1) / 3 = 1440, with 240 left at
    // each side.
    width = (h * shapeWide + shapeTall / 2) / shapeTall;
  } else {
    height = (w * shapeTall + shapeWide / 2) / shapeWide;
  }
  width = std::max<std::int64_t>(1, width);
  height = std::max<std::int64_t>(1, height);
  return {static_cast<int>((w - width) / 2), static_cast<int>((h - height) / 2),
          static_cast<int>(width), static_cast<int>(height)};
}

PixelSize prescaleSize(int destinationWidth, int destinationHeight,
                       int maxTextureWidth, int maxTextureHeight) {
  return {screenWidth * wholeFactor(destinationWidth, screenWidth, maxTextureWidth),
          screenHeight *
              wholeFactor(destinationHeight, screenHeight, maxTextureHeight)};
}

}  // namespace pelmorin
