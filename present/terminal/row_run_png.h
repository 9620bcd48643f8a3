// A PNG made in one quick pass for the picture scaled up, whose rows come in
// runs of equal rows: each distinct row is written once and its repeats as
// rows that equal the one above (PNG's Up filter: all zeros), compressed by
// runs of equal bytes in a deflate block of fixed codes. A frame's image thus
// costs about the picture's own size, however large the terminal; libpng and
// zlib would go through every shown pixel.
#pragma once

#include <cstdint>
#include <vector>

namespace pelmorin {

// Appends a 4-bit indexed PNG in the chart's palette, `width` pixels wide,
// whose rows are each of `rows` (colour numbers, `width` each) repeated as
// often as `repeats` says.
void appendRowRunPng(const std::vector<std::vector<std::uint8_t>>& rows,
                     const std::vector<int>& repeats, int width, std::vector<std::uint8_t>& png);

}  // namespace pelmorin
