/*
 * Checks when the sun is in view, where its circle is drawn, and that it moves evenly while the
 * strip's edge goes from 360 back to 1. at() builds the state, and sunCalls() records the erasing
 * and the drawing circle in that order. Drawing is asked for only after sunInView has said yes, as
 * drawSunMarker requires.
 */
#include "sky/sun_marker.h"

#include <gtest/gtest.h>

#include "tests/support/recorded_calls.h"

namespace pelmorin {
namespace {

ChartState at(float sunAngle, float edgeAngle, float pixelPhase) {
  ChartState s;
  s.sunAngle = sunAngle;
  s.edgeAngle = edgeAngle;
  s.pixelPhase = pixelPhase;
  return s;
}

std::vector<ScreenCall> sunCalls(const ChartState& s) {
  return testing::recordedCalls([&](Screen& screen) { drawSunMarker(s, screen); });
}

TEST(SunMarker, EraseOnePixelLeftThenWhite) {
  // clang-format off
  const struct {
    // x is (edge - placed sun angle) * 8 + phase + 4. Sun -50 at edge 360 is placed at 310, giving
    // 400 + 7 + 4 = 411; one frame later, at edge 1, its own angle gives 408 + 4 = 412.
    float sun, edge, phase, x;
  } cases[] = {
      {58, 98, 0, 324}, {23, 63, 0, 324},   // noon: on the meridian mark
      {100, 100, 0, 4}, {-30, -30 + 79, 7, 643},
      {-50, 360, 7, 411}, {-50, 1, 0, 412},  // one turn up, then its own angle
  };
  // clang-format on
  for (const auto& c : cases) {
    ASSERT_TRUE(sunInView(at(c.sun, c.edge, c.phase))) << c.sun;
    const auto calls = sunCalls(at(c.sun, c.edge, c.phase));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], (ScreenCall{ScreenOp::circle, {c.x - 1, 100, 13, 0}, ""})) << c.sun;
    EXPECT_EQ(calls[1], (ScreenCall{ScreenOp::circle, {c.x, 100, 13, 15}, ""})) << c.sun;
  }
}

TEST(SunMarker, InViewAmongTheEightyDegreesShown) {
  // clang-format off
  const struct {
    // The range includes the edge and excludes the angle 80 degrees behind it: at edge 137 the sun
    // must be above 57, so 58 shows, and at 138 it does not.
    float sun, edge;
    bool shown;
  } cases[] = {
      {58, 98, true},    {58, 58, true},   {58, 57, false},  {58, 137, true},
      {58, 138, false},  {280, 359, true}, {280, 360, false}, {-1, 1, true},
      {-1, 78, true},    {-1, 79, false},  {-1, 358, false},
      // Across the seam: -1 is 359, shown while the edge is 359 or 360.
      {-1, 359, true},   {-1, 360, true},  {-50, 309, false}, {-50, 310, true},
      {-50, 360, true},  {-79, 281, true}, {-79, 280, false}, {0, 360, true},
      {0, 80, false},    {5, 2, false},
  };
  // clang-format on
  for (const auto& c : cases)
    EXPECT_EQ(sunInView(at(c.sun, c.edge, 0)), c.shown) << c.sun << " at edge " << c.edge;
}

TEST(SunMarker, MovesOnePixelPerFrameThroughTheSeam) {
  // Sun -50 is in view from the start, -1 enters at edge 359 and 0 at edge 360.
  for (float sun : {-50.f, -1.f, 0.f}) {
    // From the edge at 355 through 360 and on to 5, frame by frame.
    float edge = 355, previousX = -1;
    for (int frame = 0; frame < 80; ++frame) {
      const float phase = static_cast<float>(frame % 8);
      const ChartState s = at(sun, edge, phase);
      if (sunInView(s)) {
        const float x = sunCalls(s)[1].args[0];
        // A negative previousX means not yet seen; a sun in view has x of at least 4.
        if (previousX >= 0) {
          EXPECT_EQ(x, previousX + 1) << "sun " << sun << " edge " << edge << " phase " << phase;
        }
        previousX = x;
      } else {
        EXPECT_LT(previousX, 0) << "sun " << sun << " vanished at edge " << edge;
      }
      if (phase == 7) edge = edge == 360 ? 1 : edge + 1;
    }
    // Without this, a sun that never came into view would pass unnoticed.
    EXPECT_GE(previousX, 0) << sun;
  }
}

}  // namespace
}  // namespace pelmorin
