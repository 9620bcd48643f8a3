#include "sky/scale_ribbon.h"

#include "platform/numbers.h"

namespace pelmorin {
namespace {

constexpr int scaleColour = 13;
constexpr int labelColour = 15;
constexpr float labelRow = 15;

void drawTick(Screen& screen, int tickIndex, int x) {
  // The previous tick's erase line cut the baseline; this puts it back.
  screen.drawWholeLine(1, 100, 640, 100, scaleColour);
  const int top = tickIndex % 10 != 0 ? 97 : 94;
  const int bottom = tickIndex % 10 != 0 ? 103 : 105;
  screen.drawWholeLine(x - 1, top, x - 1, 105, 0);
  screen.drawWholeLine(x, top, x, bottom, scaleColour);
}

}  // namespace

void drawScaleRibbon(const ChartState& s, Screen& screen) {
  // The chart's pixelStep and cellOffset are whole numbers, and so then is
  // every column: the same lines, without a rounding each.
  const auto step = wholeWithin(s.pixelStep, 0, 79), offset = wholeWithin(s.cellOffset, 0, 9);
  if (step && offset) {
    for (int tickIndex = 81; tickIndex >= -19; --tickIndex)
      drawTick(screen, tickIndex, 8 * tickIndex + *step + 8 * *offset + 4);
    return;
  }
  for (int tickIndex = 81; tickIndex >= -19; --tickIndex) {
    const Real tickX = 8 * Real(tickIndex) + s.pixelStep + 8 * Real(s.cellOffset) + 4;
    const auto x = static_cast<float>(tickX);
    const auto erasedX = static_cast<float>(tickX - 1);
    screen.drawLine(1, 100, 640, 100, scaleColour);
    const Real tenths = Real(tickIndex) / 10;
    if (tenths - floorToWhole(tenths) != 0) {
      screen.drawLine(erasedX, 97, erasedX, 105, 0);
      screen.drawLine(x, 97, x, 103, scaleColour);
    } else {
      screen.drawLine(erasedX, 94, erasedX, 105, 0);
      screen.drawLine(x, 94, x, 105, scaleColour);
    }
  }
}

void drawDegreeLabels(const ChartState& s, Screen& screen) {
  for (int labelIndex = 80; labelIndex >= 0; labelIndex -= 10) {
    const Real column = Real(labelIndex) - 10 + floorToWhole(Real(s.pixelStep) / 8) + s.cellOffset;
    const Real reference = s.edgeAngle < labelIndex ? Real(s.edgeAngle) + 360 : s.edgeAngle;
    if (column > 1 && column < 76) {
      // Clears where this label stood one label frame ago.
      screen.locateCursor(labelRow, static_cast<float>(column - 1));
      screen.printTextLine("   ");
      screen.locateCursor(labelRow, static_cast<float>(column));
      auto value = static_cast<float>(
          floorToWhole((10 - Real(s.cellOffset) + reference) / 10) * 10 - labelIndex);
      if (value == 0) value = 360;
      screen.setTextColour(labelColour);
      screen.printNumber(value);
      screen.printText("    ");
    } else {
      // The label that just left the right end leaves its digits here.
      screen.locateCursor(labelRow, 76);
      screen.printText("   ");
    }
  }
}

void drawMeridianMark(Screen& screen) {
  screen.drawLine(324, 63, 324, 79, scaleColour);
  screen.drawLine(324, 90, 324, 110, scaleColour);
  screen.drawLine(324, 121, 324, 137, scaleColour);
}

}  // namespace pelmorin
