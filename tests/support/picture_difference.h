// Where a drawn picture differs from the one a test expects, told in words
// for the failure's message and drawn as a picture for someone to look at.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "output/png_snapshot.h"
#include "platform/picture.h"

namespace pelmorin::testing {

// "" when the colour numbers are the same everywhere.
inline std::string pixelDifference(const Picture& expected, const Picture& actual) {
  std::size_t count = 0, first = 0;
  for (std::size_t i = expected.pixels.size(); i-- > 0;)
    if (expected.pixels[i] != actual.pixels[i]) ++count, first = i;
  if (count == 0) return "";
  const auto x = first % screenWidth, y = first / screenWidth;
  return std::to_string(count) + (count == 1 ? " pixel differs" : " pixels differ") +
         ", the first at (" + std::to_string(x) + ", " + std::to_string(y) + "): colour " +
         std::to_string(expected.pixels[first]) + " expected, " +
         std::to_string(actual.pixels[first]) + " drawn";
}

// "" when the palettes are the same.
inline std::string paletteDifference(const std::vector<std::uint32_t>& expected,
                                     const std::vector<std::uint32_t>& actual) {
  if (expected.size() != actual.size())
    return "the palette has " + std::to_string(actual.size()) + " colours, not " +
           std::to_string(expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (expected[i] != actual[i]) return "palette entry " + std::to_string(i) + " differs";
  return "";
}

// Changed pixels in light red, ringed in dark red so that a lone one shows;
// the rest dimmed to dark grey where lit. Written as `path`, false when it
// cannot be.
inline bool writeDifferencePicture(const Picture& expected, const Picture& actual,
                                   const std::string& path) {
  constexpr int ring = 2;
  Picture diff;
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x) diff.at(x, y) = expected.at(x, y) != 0 ? 8 : 0;
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x) {
      if (expected.at(x, y) == actual.at(x, y)) continue;
      for (int v = std::max(0, y - ring); v <= std::min(screenHeight - 1, y + ring); ++v)
        for (int u = std::max(0, x - ring); u <= std::min(screenWidth - 1, x + ring); ++u)
          if (expected.at(u, v) == actual.at(u, v)) diff.at(u, v) = 4;
    }
  for (std::size_t i = 0; i < diff.pixels.size(); ++i)
    if (expected.pixels[i] != actual.pixels[i]) diff.pixels[i] = 12;
  std::string error;
  return writeSnapshot(diff, path, error);
}

}  // namespace pelmorin::testing
