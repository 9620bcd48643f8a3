/*
 * Fits an image into the terminal's pixels, then works out which picture pixels lie under each
 * shown one. layoutImage settles the size and the starting cell, scaleMapFor turns that size into
 * tables for columns and rows, and scaleRow reads colours through them one shown row at a time. A
 * map holds only for the size it was made from, so a layout of another size needs a new one.
 */
#include "present/terminal/image_layout.h"

#include <algorithm>

#include "platform/picture.h"

namespace pelmorin {
namespace {

// 640 pixels across by 200 rows each 2.4 times as tall: 640 : 480.
constexpr std::int64_t shapeWide = 4;
constexpr std::int64_t shapeTall = 3;

// Where an image of `size` starts in `space`: centred, on a cell's corner
// unless the protocol places by the pixel.
void centre(int space, int size, int cell, bool pixelOffsets, int& index, int& offset) {
  int start = std::max(0, (space - size) / 2);
  // Rounds to the nearest cell corner, capped so that the end stays inside: 773 in 800 with cells
  // of 10 starts at 13, which becomes 10.
  if (!pixelOffsets)
    start = std::min((start + cell / 2) / cell * cell, std::max(0, space - size) / cell * cell);
  index = start / cell;
  offset = start % cell;
}

}  // namespace

ImageLayout layoutImage(const ImageArea& area) {
  // Zero or negative sizes count as one, so that centre never divides by zero.
  const int cellWidth = std::max(1, area.cell.width);
  const int cellHeight = std::max(1, area.cell.height);
  const int rows = std::max(1, area.keepLastRow ? area.rows - 1 : area.rows);
  const std::int64_t terminalWide =
      std::max(1, area.columns) * static_cast<std::int64_t>(cellWidth);
  const std::int64_t terminalTall = rows * static_cast<std::int64_t>(cellHeight);
  std::int64_t spaceWide = std::min<std::int64_t>(terminalWide, largestImage);
  std::int64_t spaceTall = std::min<std::int64_t>(terminalTall, largestImage);
  if (area.limit) {
    spaceWide = std::min<std::int64_t>(spaceWide, std::max(1, area.limit->width));
    spaceTall = std::min<std::int64_t>(spaceTall, std::max(1, area.limit->height));
  }
  std::int64_t width = spaceWide;
  std::int64_t height = spaceTall;
  // Cross-multiplying compares the shapes without fractions: 900 x 800 gives 2700 against 3200, so
  // the width stays 900 and the height becomes 675.
  if (spaceWide * shapeTall > spaceTall * shapeWide) width = spaceTall * shapeWide / shapeTall;
  else height = spaceWide * shapeTall / shapeWide;
  if (width < screenWidth) width = std::min<std::int64_t>(spaceWide, screenWidth);
  if (height < screenHeight) height = std::min<std::int64_t>(spaceTall, screenHeight);

  ImageLayout layout;
  layout.width = static_cast<int>(std::max<std::int64_t>(1, width));
  layout.height = static_cast<int>(std::max<std::int64_t>(1, height));
  // Centred in the whole terminal, not in the space the limits leave.
  centre(static_cast<int>(terminalWide), layout.width, cellWidth, area.pixelOffsets, layout.column,
         layout.offsetX);
  centre(static_cast<int>(terminalTall), layout.height, cellHeight, area.pixelOffsets, layout.row,
         layout.offsetY);
  return layout;
}

ScaleMap scaleMapFor(const ImageLayout& layout) {
  ScaleMap map;
  const auto fill = [](int shownSize, int pictureSize, std::vector<std::uint16_t>& of,
                       std::vector<std::uint16_t>& first, std::vector<std::uint16_t>& end) {
    of.resize(static_cast<std::size_t>(shownSize));
    first.resize(of.size());
    end.resize(of.size());
    for (int i = 0; i < shownSize; ++i) {
      const int centre = picturePixelOf(i, shownSize, pictureSize);
      const auto edge = [&](int shown) {
        return static_cast<int>(static_cast<std::int64_t>(shown) * pictureSize / shownSize);
      };
      of[i] = static_cast<std::uint16_t>(centre);
      // Larger than the picture, a shown pixel lies within one picture pixel.
      const bool smaller = shownSize < pictureSize;
      // The pixel taken stays within its span, which is therefore never empty: with 320 shown for
      // 640, pixel 10 takes 21 and spans 20 up to 22.
      first[i] = static_cast<std::uint16_t>(smaller ? std::min(centre, edge(i)) : centre);
      end[i] = static_cast<std::uint16_t>(smaller ? std::max(centre + 1, edge(i + 1)) : centre + 1);
    }
  };
  fill(layout.width, screenWidth, map.columnOf, map.firstColumn, map.endColumn);
  fill(layout.height, screenHeight, map.rowOf, map.firstRow, map.endRow);
  return map;
}

// `out` needs room for one byte per shown column.
void scaleRow(const Picture& picture, const ScaleMap& map, int row, std::uint8_t* out) {
  const std::uint8_t* centre = &picture.pixels[map.rowOf[row] * screenWidth];
  const std::size_t width = map.columnOf.size();
  for (std::size_t x = 0; x < width; ++x) out[x] = centre[map.columnOf[x]];
  const bool narrower = width < static_cast<std::size_t>(screenWidth);
  const bool shorter = map.endRow[row] - map.firstRow[row] > 1;
  if (!narrower && !shorter) return;
  // Only pixels still 0 search their span, row by row; the first lit colour ends both loops.
  for (std::size_t x = 0; x < width; ++x) {
    for (int y = map.firstRow[row]; y < map.endRow[row] && out[x] == 0; ++y)
      for (int c = map.firstColumn[x]; c < map.endColumn[x] && out[x] == 0; ++c)
        out[x] = picture.pixels[y * screenWidth + c];
  }
}

}  // namespace pelmorin
