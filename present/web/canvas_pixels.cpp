/*
 * Compares each row of a new picture with the copy kept from the call before, converts the rows
 * that differ to RGBA, and returns one span that covers them.
 */
#include "present/web/canvas_pixels.h"

#include <cstring>

namespace pelmorin {
namespace {

constexpr std::size_t rowBytes = screenWidth;

}  // namespace

// Opaque black, as the picture is before anything is drawn.
CanvasPixels::CanvasPixels() : rgba_(std::size_t{screenWidth} * screenHeight * 4, 0) {
  for (std::size_t i = 3; i < rgba_.size(); i += 4) rgba_[i] = 255;
}

CanvasPixels::Rows CanvasPixels::update(const Picture& picture) {
  Rows rows;
  int last = -1;
  for (int y = 0; y < screenHeight; ++y) {
    const std::uint8_t* from = &picture.pixels[y * rowBytes];
    std::uint8_t* kept = &shown_.pixels[y * rowBytes];
    if (anyShown_ && std::memcmp(from, kept, rowBytes) == 0) continue;
    std::memcpy(kept, from, rowBytes);
    std::uint8_t* out = &rgba_[y * rowBytes * 4];
    for (int x = 0; x < screenWidth; ++x, out += 4) {
      const std::uint32_t rgb = paletteRgb[from[x] & 15];
      // The fourth byte is left alone: it holds the 255 set by the constructor.
      out[0] = static_cast<std::uint8_t>(rgb >> 16);
      out[1] = static_cast<std::uint8_t>(rgb >> 8);
      out[2] = static_cast<std::uint8_t>(rgb);
    }
    // Equal rows between two changed ones count too: changes in rows 2 and 7 give first 2 and
    // count 7 - 2 + 1 = 6.
    if (last < 0) rows.first = y;
    last = y;
  }
  anyShown_ = true;
  if (last >= 0) rows.count = last - rows.first + 1;
  return rows;
}

}  // namespace pelmorin
