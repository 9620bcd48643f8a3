// The fixed figures of the sky strip, grouped by ten-degree cells of angle.
#pragma once

#include <array>
#include <span>

namespace pelmorin {

enum class FigureKind { star, markerLine };

struct StarRing {
  int radius;
  int colour;
};

struct SkyFigure {
  FigureKind kind;
  int figureAngle;  // whole degrees; the figures of cell 360 stand at 0
  // star
  int height = 0;  // units of 5/3 pixel above the centre row (negative: below)
  std::array<StarRing, 3> rings{};
  int ringCount = 0;
  // markerLine
  int topRow = 0;
  int bottomRow = 0;
  int lineColour = 0;

  std::span<const StarRing> starRings() const {
    return {rings.data(), static_cast<std::size_t>(ringCount)};
  }
};

struct StarCell {
  int cellAngle;  // 10, 20, ..., 360
  std::span<const SkyFigure> figures;
};

// The 36 cells in increasing order of angle, each with its figures in
// drawing order.
const std::array<StarCell, 36>& starCatalogue();

}  // namespace pelmorin
