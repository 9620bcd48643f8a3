#include "sky/star_field.h"

#include "platform/numbers.h"
#include "sky/star_catalogue.h"

namespace pelmorin {
namespace {

constexpr float heightScale = 1.6666666f;  // pixels per unit of height
constexpr float centreRow = 100;

void drawFigure(const SkyFigure& figure, Real referenceAngle, float pixelPhase, Screen& screen) {
  const Real figureX = (referenceAngle - figure.figureAngle) * 8 + pixelPhase + 4;
  const auto x = static_cast<float>(figureX);
  const auto erasedX = static_cast<float>(figureX - 1);
  if (figure.kind == FigureKind::star) {
    const auto row = static_cast<float>(centreRow - Real(figure.height) * heightScale);
    // Each ring is erased and redrawn before the next: where the rings of one
    // star share pixels, this order decides what stays visible.
    for (const StarRing& ring : figure.starRings()) {
      screen.drawCircle(erasedX, row, static_cast<float>(ring.radius), 0);
      screen.drawCircle(x, row, static_cast<float>(ring.radius), ring.colour);
    }
  } else {
    const auto top = static_cast<float>(figure.topRow);
    const auto bottom = static_cast<float>(figure.bottomRow);
    screen.drawLine(erasedX, top, erasedX, bottom, 0);
    screen.drawLine(x, top, x, bottom, figure.lineColour);
  }
}

}  // namespace

void drawStarField(const ChartState& s, Screen& screen) {
  const Real cellBase = floorToWhole(Real(s.edgeAngle) / 10) * 10;
  for (int cellBack = 80; cellBack >= 0; cellBack -= 10) {
    Real cellAngle = cellBase - cellBack;
    Real referenceAngle = s.edgeAngle;
    if (cellAngle < 0) {
      cellAngle += 360;
      referenceAngle = Real(s.edgeAngle) + 360;
    } else if (cellAngle == 0) {
      cellAngle = 360;
    } else if (cellAngle == 360) {
      // Cell 360 holds the figures of angle 0: with the edge at 360 they stand
      // at the left end, entering the strip like every other cell's figures.
      referenceAngle = Real(s.edgeAngle) - 360;
    }
    for (const StarCell& cell : starCatalogue()) {
      if (cell.cellAngle != cellAngle) continue;
      for (const SkyFigure& figure : cell.figures)
        drawFigure(figure, referenceAngle, s.pixelPhase, screen);
      break;
    }
  }
}

}  // namespace pelmorin
