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
  if (!pixelOffsets) start = std::min((start + cell / 2) / cell * cell, std::max(0, space - size) / cell * cell);
  index = start / cell;
  offset = start % cell;
}

}  // namespace

ImageLayout layoutImage(const ImageArea& area) {
  const int cellWidth = std::max(1, area.cell.width);
  const int cellHeight = std::max(1, area.cell.height);
  const int rows = std::max(1, area.keepLastRow ? area.rows - 1 : area.rows);
  const std::int64_t terminalWide = std::max(1, area.columns) * static_cast<std::int64_t>(cellWidth);
  const std::int64_t terminalTall = rows * static_cast<std::int64_t>(cellHeight);
  std::int64_t spaceWide = terminalWide;
  std::int64_t spaceTall = terminalTall;
  if (area.limit) {
    spaceWide = std::min<std::int64_t>(spaceWide, std::max(1, area.limit->width));
    spaceTall = std::min<std::int64_t>(spaceTall, std::max(1, area.limit->height));
  }
  std::int64_t width = spaceWide;
  std::int64_t height = spaceTall;
  if (spaceWide * shapeTall > spaceTall * shapeWide) width = spaceTall * shapeWide / shapeTall;
  else height = spaceWide * shapeTall / shapeWide;
  if (width < screenWidth) width = std::min<std::int64_t>(spaceWide, screenWidth);
  if (height < screenHeight) height = std::min<std::int64_t>(spaceTall, screenHeight);

  ImageLayout layout;
  layout.width = static_cast<int>(std::max<std::int64_t>(1, width));
  layout.height = static_cast<int>(std::max<std::int64_t>(1, height));
  centre(static_cast<int>(terminalWide), layout.width, cellWidth, area.pixelOffsets, layout.column,
         layout.offsetX);
  centre(static_cast<int>(terminalTall), layout.height, cellHeight, area.pixelOffsets, layout.row,
         layout.offsetY);
  return layout;
}

ScaleMap scaleMapFor(const ImageLayout& layout) {
  ScaleMap map;
  map.columnOf.resize(static_cast<std::size_t>(layout.width));
  map.rowOf.resize(static_cast<std::size_t>(layout.height));
  for (int x = 0; x < layout.width; ++x)
    map.columnOf[x] = static_cast<std::uint16_t>(picturePixelOf(x, layout.width, screenWidth));
  for (int y = 0; y < layout.height; ++y)
    map.rowOf[y] = static_cast<std::uint16_t>(picturePixelOf(y, layout.height, screenHeight));
  return map;
}

}  // namespace pelmorin
