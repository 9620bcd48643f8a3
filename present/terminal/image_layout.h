// Where the picture goes as an image in a terminal, and how it is scaled:
// at the 4:3 shape of the display it was made for (each pixel 2.4 times as
// tall as wide), as large as the terminal's cells allow, centred, and crisp,
// every shown pixel the colour of one picture pixel.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/picture.h"
#include "present/terminal/probe.h"

namespace pelmorin {

struct ImageLayout {
  int column = 0;  // the cell of the image's top-left corner, 0-based
  int row = 0;
  int offsetX = 0;  // pixels into that cell, where the protocol places by the pixel
  int offsetY = 0;
  int width = 1;  // the shown image, in pixels
  int height = 1;
  bool operator==(const ImageLayout&) const = default;
};

struct ImageArea {
  int columns = 0;  // the terminal, in cells
  int rows = 0;
  PixelSize cell;
  bool pixelOffsets = false;       // the image may start anywhere in a cell (else at its corner)
  bool keepLastRow = false;        // the image must end above the last row (else it scrolls)
  std::optional<PixelSize> limit;  // the largest image the terminal takes
};

// Asked between the rows of an image being built: true when the chart is
// to end, so that no image, however large, holds up the end. The image is
// then left unfinished and the next one is drawn in full.
using StopAsked = std::function<bool()>;

// The 4:3 shape, as large as the area allows. Where that shape would leave
// out picture columns (or rows) that the area has room for, the image keeps
// them all and is a little wider than 4:3 instead.
ImageLayout layoutImage(const ImageArea& area);

// The picture pixel each shown pixel takes: nearest, by the shown pixel's centre.
inline int picturePixelOf(int shown, int shownSize, int pictureSize) {
  return static_cast<int>((2 * static_cast<std::int64_t>(shown) + 1) * pictureSize /
                          (2 * static_cast<std::int64_t>(shownSize)));
}

// For every shown column and row of a layout, the picture pixel it takes
// (picturePixelOf) and the span of picture pixels under it, wider than one
// only where the image is smaller than the picture.
struct ScaleMap {
  std::vector<std::uint16_t> columnOf;
  std::vector<std::uint16_t> rowOf;
  std::vector<std::uint16_t> firstColumn, endColumn;  // end is one past the span
  std::vector<std::uint16_t> firstRow, endRow;
};
ScaleMap scaleMapFor(const ImageLayout& layout);

// The colours of one shown row: each shown pixel the colour of one picture
// pixel, the one it takes where that is lit, else a lit one under it, so
// that a line one pixel wide stays where the image is smaller.
void scaleRow(const Picture& picture, const ScaleMap& map, int row, std::uint8_t* out);

}  // namespace pelmorin
