// Where the picture goes as an image in a terminal, and how it is scaled:
// at the 4:3 shape of the display it was made for (each pixel 2.4 times as
// tall as wide), as large as the terminal's cells allow, centred, and crisp,
// every shown pixel the colour of one picture pixel.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "present/terminal/probe.h"

namespace pelmorin {

struct ImageLayout {
  int column = 0;   // the cell of the image's top-left corner, 0-based
  int row = 0;
  int offsetX = 0;  // pixels into that cell, where the protocol places by the pixel
  int offsetY = 0;
  int width = 1;    // the shown image, in pixels
  int height = 1;
  bool operator==(const ImageLayout&) const = default;
};

struct ImageArea {
  int columns = 0;  // the terminal, in cells
  int rows = 0;
  PixelSize cell;
  bool pixelOffsets = false;  // the image may start anywhere in a cell (else at its corner)
  bool keepLastRow = false;   // the image must end above the last row (else it scrolls)
  std::optional<PixelSize> limit;  // the largest image the terminal takes
};

// The 4:3 shape, as large as the area allows. Where that shape would leave
// out picture columns (or rows) that the area has room for, the image keeps
// them all and is a little wider than 4:3 instead.
ImageLayout layoutImage(const ImageArea& area);

// The picture pixel each shown pixel takes: nearest, by the shown pixel's centre.
inline int picturePixelOf(int shown, int shownSize, int pictureSize) {
  return static_cast<int>((2 * static_cast<std::int64_t>(shown) + 1) * pictureSize /
                          (2 * static_cast<std::int64_t>(shownSize)));
}

// picturePixelOf for every shown column and row of a layout.
struct ScaleMap {
  std::vector<std::uint16_t> columnOf;
  std::vector<std::uint16_t> rowOf;
};
ScaleMap scaleMapFor(const ImageLayout& layout);

}  // namespace pelmorin
