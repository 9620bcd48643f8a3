#include "sky/ecliptic.h"

#include <gtest/gtest.h>

#include "tests/support/recorded_calls.h"

#include <cmath>

#include "platform/numbers.h"

namespace pelmorin {
namespace {

constexpr float pi = 3.1416f;

std::vector<ScreenCall> curveCalls(float edgeAngle, float cellOffset) {
  ChartState s;
  s.edgeAngle = edgeAngle;
  s.cellOffset = cellOffset;
  s.piApprox = pi;
  return testing::recordedCalls([&](Screen& screen) { drawEcliptic(s, screen); });
}

TEST(Ecliptic, RowsOfTheTurningPoints) {
  const struct {
    float angle;
    int row;
  } cases[] = {{90, 139}, {270, 61}, {180, 100}, {360, 100}, {0, 100}, {374, 109}, {1, 101}};
  for (const auto& c : cases) EXPECT_EQ(roundWhole(eclipticRow(pi, c.angle)), c.row) << c.angle;
  EXPECT_NEAR(eclipticRow(pi, 90), 139.17, 0.005);
  EXPECT_NEAR(eclipticRow(pi, 270), 60.83, 0.005);
}

TEST(Ecliptic, CheapSineStoresTheSameRowsAsTheExactOne) {
  // Every angle the curve can take (1 to 374), and a margin either side.
  for (int angle = -100; angle <= 500; ++angle) {
    const auto a = static_cast<float>(angle);
    ASSERT_EQ(eclipticRow(pi, a), eclipticRowExact(pi, a)) << angle;
  }
}

TEST(Ecliptic, EachStepErasesTheColumnEightToItsLeftFirst) {
  const auto calls = curveCalls(98, 8);
  ASSERT_EQ(calls.size(), 202u);
  // stepIndex 86: curve angle 12, erase angle 11, both right of the screen.
  EXPECT_EQ(calls[0].op, ScreenOp::point);
  EXPECT_EQ(calls[0].args[0], 692);
  EXPECT_NEAR(calls[0].args[1], 107.47, 0.005);
  EXPECT_EQ(calls[0].args[2], 0);
  EXPECT_EQ(calls[1].args[0], 700);
  EXPECT_NEAR(calls[1].args[1], 108.14, 0.005);
  EXPECT_EQ(calls[1].args[2], 9);
  // stepIndex 0 is the pair 86 steps on: the edge angle at cellOffset + 4.
  EXPECT_EQ(calls[2 * 86 + 1].args[0], 12);
  EXPECT_EQ(calls[2 * 86 + 1].args[1], eclipticRow(pi, 98));
  EXPECT_EQ(calls[2 * 86].args[1], eclipticRow(pi, 97));
  // The last step lies left of the screen.
  EXPECT_EQ(calls[201].args[0], -108 + 8);
}

TEST(Ecliptic, AnglesWrapOnTheirOwnAndOnlyBelowOne) {
  // Pairs of (erase, curve) rows for a step, from the angles they must take.
  // clang-format off
  const struct {
    float edge;
    int stepIndex;
    float eraseAngle, curveAngle;
  } cases[] = {
      {10, 10, 359, 360}, {10, 9, 360, 1}, {10, 20, 349, 350},
      {360, -14, 373, 374}, {1, 1, 359, 360}, {1, 0, 360, 1},
  };
  // clang-format on
  for (const auto& c : cases) {
    const auto calls = curveCalls(c.edge, 0);
    const std::size_t i = static_cast<std::size_t>(2 * (86 - c.stepIndex));
    EXPECT_EQ(calls[i].args[1], eclipticRow(pi, c.eraseAngle)) << c.edge << " " << c.stepIndex;
    EXPECT_EQ(calls[i + 1].args[1], eclipticRow(pi, c.curveAngle)) << c.edge << " " << c.stepIndex;
  }
}

TEST(Ecliptic, EightyPointsLandOnTheScreen) {
  for (float cellOffset = 0; cellOffset <= 9; ++cellOffset) {
    int onScreen = 0;
    bool step79 = false, stepMinus1 = false;
    for (const auto& call : curveCalls(200, cellOffset)) {
      const float x = call.args[0];
      if (call.args[2] != 9 || x < 0 || x > 639) continue;
      ++onScreen;
      step79 |= x == 8 * 79 + cellOffset + 4;
      stepMinus1 |= x == -8 + cellOffset + 4;
    }
    EXPECT_EQ(onScreen, 80) << cellOffset;
    EXPECT_EQ(step79, cellOffset <= 3) << cellOffset;
    EXPECT_EQ(stepMinus1, cellOffset >= 4) << cellOffset;
  }
}

}  // namespace
}  // namespace pelmorin
