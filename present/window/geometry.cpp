/*
 * Integer-only 4:3 sizing: one function fits the picture into an existing output, the other picks
 * a new window's size from the screen area.
 */
#include "present/window/geometry.h"

#include <algorithm>
#include <cstdint>

namespace pelmorin {
namespace {

// 640 pixels across by 200 rows each 2.4 times as tall: 640 : 480.
constexpr std::int64_t shapeWide = 4;
constexpr std::int64_t shapeTall = 3;

}  // namespace

PixelRect letterboxRect(int outputWidth, int outputHeight) {
  // Zero or negative sizes count as one pixel; 64 bits keep the products below from overflowing.
  const std::int64_t w = std::max(1, outputWidth);
  const std::int64_t h = std::max(1, outputHeight);
  std::int64_t width = w;
  std::int64_t height = h;
  // Rounded to the nearest pixel; the rounding never overshoots the output.
  if (w * shapeTall > h * shapeWide) {
    // For 101 x 50, (200 + 1) / 3 gives 67.
    width = (h * shapeWide + shapeTall / 2) / shapeTall;
  } else {
    height = (w * shapeTall + shapeWide / 2) / shapeWide;
  }
  width = std::max<std::int64_t>(1, width);
  height = std::max<std::int64_t>(1, height);
  // An odd spare pixel goes right or below: 1283 wide leaves 1 left, 2 right.
  return {static_cast<int>((w - width) / 2), static_cast<int>((h - height) / 2),
          static_cast<int>(width), static_cast<int>(height)};
}

PixelSize windowedSize(int areaWidth, int areaHeight) {
  constexpr std::int64_t largestSteps = 320;  // 1280 x 960
  // 1024 x 740 allows min(320, 256, 246) = 246 steps, so 984 x 738; an area under one step still
  // gets 4 x 3, larger than itself.
  const std::int64_t steps = std::max<std::int64_t>(
      1, std::min({largestSteps, areaWidth / shapeWide, areaHeight / shapeTall}));
  return {static_cast<int>(steps * shapeWide), static_cast<int>(steps * shapeTall)};
}

}  // namespace pelmorin
