/*
 * Sets the chart up once, then draws it frame by frame until Escape is read. pixelStep paces the
 * work: it counts 0 to 79, and its place within a group of 8 decides when the degree labels are
 * redrawn and when edgeAngle moves on by a degree. The local angle is computed early in the frame
 * because the tone and the printed number both use it.
 */
#include "app/frame_loop.h"

#include "platform/key_codes.h"
#include "platform/numbers.h"
#include "sky/ecliptic.h"
#include "sky/scale_ribbon.h"
#include "sky/star_field.h"
#include "sky/sun_marker.h"
#include "time/clock_panel.h"
#include "time/sky_angles.h"

namespace pelmorin {
namespace {

constexpr float toneHertz = 1500;
constexpr float toneTicks = 0.2f;
constexpr int textColour = 14;
}  // namespace

void startChart(ChartState& s, Screen& screen, ChartIo& io) {
  screen.clearScreen();
  screen.setGraphicsMode();
  s.piApprox = 3.1416f;
  screen.setTextColour(15);
  screen.printText(chartTitle);
  computeStartAngles(s, io);
  screen.setTextColour(textColour);
  screen.locateCursor(25, 57);
  screen.printNumber(s.sunAngle);
  screen.locateCursor(25, 61);
  screen.printText(" galaxy");
  s.pixelStep = 0;
}

bool runFrame(ChartState& s, Screen& screen, ChartIo& io) {
  const Real eighths = Real(s.pixelStep) / 8;
  // Step 13 gives eighths 1.625, so the phase is 13 - 1 * 8 = 5.
  s.pixelPhase = static_cast<float>(s.pixelStep - floorToWhole(eighths) * 8);

  drawScaleRibbon(s, screen);
  computeLocalAngle(s);

  // Equal at whole tens: 350 gives 35 on both sides, 359 gives 35.9 against 35.
  if (Real(s.localAngle) / 10 == wholeQuotient(roundWhole(s.localAngle), 10))
    io.playTone(toneHertz, toneTicks);

  screen.setTextColour(textColour);
  screen.locateCursor(24, 58);
  screen.printText(zeroPadded(s.localAngle, 3));
  screen.locateCursor(24, 61);
  screen.printText(" local");

  if (sunInView(s)) drawSunMarker(s, screen);

  // Printed in the colour the local angle left set.
  screen.locateCursor(3, 2);
  screen.printNumber(s.pixelStep);
  screen.locateCursor(3, 7);
  screen.printText("delta pixels");

  const Real groupPosition = eighths - floorToWhole(eighths);
  if (groupPosition == 0) drawDegreeLabels(s, screen);
  drawEcliptic(s, screen);
  drawStarField(s, screen);
  drawClockPanel(screen, io);
  // The edge advances only after all of the frame's drawing has seen it.
  if (groupPosition == 0.875L) {
    // Reached at steps 7, 15 and so on to 79, so the next frame redraws the labels.
    s.edgeAngle = static_cast<float>(Real(s.edgeAngle) + 1);
    if (s.edgeAngle == 361) s.edgeAngle = 1;
  }

  drawMeridianMark(screen);

  // ShowOnPollIo shows the picture inside pollKey, so the poll has to follow the drawing.
  if (io.pollKey() == escapeKeyText) return false;

  s.pixelStep = static_cast<float>(Real(s.pixelStep) + 1);
  if (s.pixelStep > 79) s.pixelStep = 0;
  return true;
}

void runChart(ChartState& s, Screen& screen, ChartIo& io) {
  startChart(s, screen, io);
  while (runFrame(s, screen, io)) {
  }
}

}  // namespace pelmorin
