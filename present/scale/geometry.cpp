/*
 * Works out where the 4 : 3 picture goes: a centred rectangle within an output, the part of a
 * surface that a rectangle covers, and the size of a window. The functions keep no state; sizes
 * are computed in 64 bits and narrowed to int at the end.
 */
#include "present/scale/geometry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace pelmorin {
namespace {

// 640 pixels across by 200 rows each 2.4 times as tall: 640 : 480.
constexpr std::int64_t shapeWide = 4;
constexpr std::int64_t shapeTall = 3;

}  // namespace

PixelRect letterboxRect(int outputWidth, int outputHeight) {
  const std::int64_t w = std::max(1, outputWidth);
  const std::int64_t h = std::max(1, outputHeight);
  std::int64_t width = w;
  std::int64_t height = h;
  // Rounded to the nearest pixel; the rounding never overshoots the output.
  if (w * shapeTall > h * shapeWide) {
    // For 1920 x 1080, 5760 > 4320, so the height stays and the width is (4320 + 1) / 3 = 1440,
    // leaving 240 pixels at each side.
    width = (h * shapeWide + shapeTall / 2) / shapeTall;
  } else {
    height = (w * shapeTall + shapeWide / 2) / shapeWide;
  }
  width = std::max<std::int64_t>(1, width);
  height = std::max<std::int64_t>(1, height);
  return {static_cast<int>((w - width) / 2), static_cast<int>((h - height) / 2),
          static_cast<int>(width), static_cast<int>(height)};
}

std::optional<PixelSurface> areaOf(const PixelSurface& surface, const PixelRect& rect) {
  const std::int64_t rowBytes = std::int64_t(surface.width) * surface.bytesPerPixel;
  if (surface.pixels == nullptr || surface.bytesPerPixel < 1 || surface.width < 1 ||
      surface.height < 1 || surface.pitch < rowBytes)
    return std::nullopt;
  if (rect.width < 1 || rect.height < 1 || rect.x < 0 || rect.y < 0 ||
      std::int64_t(rect.x) + rect.width > surface.width ||
      std::int64_t(rect.y) + rect.height > surface.height)
    return std::nullopt;
  PixelSurface area = surface;
  // The pitch stays the whole surface's, so stepping down a row inside the area still lands in the
  // same column.
  area.pixels +=
      std::ptrdiff_t(rect.y) * surface.pitch + std::ptrdiff_t(rect.x) * surface.bytesPerPixel;
  area.width = rect.width;
  area.height = rect.height;
  return area;
}

PixelSize windowedSize(int areaWidth, int areaHeight) {
  constexpr std::int64_t largestSteps = 320;  // 1280 x 960
  // An area of 1366 x 728 gives min(320, 341, 242) = 242 steps, so 968 x 726; an empty area still
  // gives 4 x 3.
  const std::int64_t steps = std::max<std::int64_t>(
      1, std::min({largestSteps, areaWidth / shapeWide, areaHeight / shapeTall}));
  return {static_cast<int>(steps * shapeWide), static_cast<int>(steps * shapeTall)};
}

}  // namespace pelmorin
