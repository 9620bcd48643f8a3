// The picture's colour numbers as a 4-bit indexed PNG in the chart's palette,
// built in memory: for the snapshot file and for terminals that take PNG
// images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelmorin {

enum class PngEffort {
  smallest,  // libpng's defaults: the snapshot's bytes
  fastest,   // for a picture a frame: quick to make, rows repeated cheaply
};

// Pixels are colour numbers (0-15), `width` a row, rows one after another.
// Appends the PNG to `png`; false when libpng fails.
bool encodeIndexedPng(const std::uint8_t* pixels, int width, int height, std::vector<std::uint8_t>& png,
                      PngEffort effort = PngEffort::smallest);

}  // namespace pelmorin
