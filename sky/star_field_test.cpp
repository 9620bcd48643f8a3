#include "sky/star_field.h"

#include <gtest/gtest.h>

#include "tests/support/recorded_calls.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "sky/star_catalogue.h"
#include "tests/support/picture_text.h"

namespace pelmorin {
namespace {

ChartState at(float edgeAngle, float pixelPhase) {
  ChartState s;
  s.edgeAngle = edgeAngle;
  s.pixelPhase = pixelPhase;
  return s;
}

std::vector<ScreenCall> fieldCalls(const ChartState& s) {
  return testing::recordedCalls([&](Screen& screen) { drawStarField(s, screen); });
}

ScreenCall circle(float x, float y, float r, float colour) {
  return {ScreenOp::circle, {x, y, r, colour}, ""};
}
ScreenCall line(float x, float top, float bottom, float colour) {
  return {ScreenOp::line, {x, top, x, bottom, colour}, ""};
}

bool contains(const std::vector<ScreenCall>& calls, const ScreenCall& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

TEST(StarField, TheStarOfCellTwentyAtItsPlace) {
  const auto calls = fieldCalls(at(95, 0));
  const std::vector<ScreenCall> expected = {circle(531, 85, 1, 0), circle(532, 85, 1, 7)};
  ASSERT_GE(calls.size(), 2u);
  // Cell 20 is the first cell with figures that the walk from cell 10 meets.
  EXPECT_EQ(std::vector<ScreenCall>(calls.begin(), calls.begin() + 2), expected);
}

TEST(StarField, CellThreeSixtyInItsOrderAtTheLeft) {
  const float row = 100 - 8 * 1.6666666f;
  const std::vector<ScreenCall> expected = {
      line(46, 79, 82, 0),   line(47, 79, 82, 13),   line(46, 92, 110, 0),  line(47, 92, 110, 13),
      line(46, 120, 127, 0), line(47, 120, 127, 13), circle(46, row, 1, 0), circle(47, row, 1, 7)};
  const auto calls = fieldCalls(at(5, 3));
  // Cell 360 is visited last, reached as cell 0.
  ASSERT_GE(calls.size(), expected.size());
  EXPECT_EQ(std::vector<ScreenCall>(calls.end() - 8, calls.end()), expected);
  // With the edge at 45 the figures of angle 0 stand at 364 + pixelPhase.
  EXPECT_TRUE(contains(fieldCalls(at(45, 2)), line(366, 79, 82, 13)));
}

TEST(StarField, ThreeRingStarErasesAndDrawsRingByRing) {
  const float row = 100 + 20 * 1.6666666f;
  const std::vector<ScreenCall> expected = {circle(51, row, 1, 0), circle(52, row, 1, 15),
                                            circle(51, row, 2, 0), circle(52, row, 2, 14),
                                            circle(51, row, 3, 0), circle(52, row, 3, 12)};
  const auto calls = fieldCalls(at(95, 0));
  const auto first = std::find(calls.begin(), calls.end(), expected[0]);
  ASSERT_LE(std::distance(first, calls.end()), static_cast<long>(calls.size()));
  ASSERT_GE(std::distance(first, calls.end()), 6);
  EXPECT_EQ(std::vector<ScreenCall>(first, first + 6), expected);
  EXPECT_EQ(row, 133.33333f);
}

TEST(StarField, DrawingCountsOverEveryEdgeAngle) {
  std::size_t fewest = 1000, most = 0;
  for (int edge = 1; edge <= 360; ++edge) {
    const std::size_t n = fieldCalls(at(static_cast<float>(edge), 0)).size();
    fewest = std::min(fewest, n);
    most = std::max(most, n);
    const bool fewestRange = (edge >= 270 && edge <= 279) || (edge >= 300 && edge <= 309) ||
                             (edge >= 330 && edge <= 339);
    if (edge >= 150 && edge <= 159) {
      EXPECT_EQ(n, 44u) << edge;
    }
    if (fewestRange) {
      EXPECT_EQ(n, 14u) << edge;
    }
  }
  EXPECT_EQ(most, 44u);
  EXPECT_EQ(fewest, 14u);
}

TEST(StarField, MarkerLineEntersOnlyWithItsCell) {
  // Cell 90 is not yet in the walk at edge 89, though x = phase - 4 is on the screen.
  for (float phase = 4; phase <= 7; ++phase)
    for (const auto& call : fieldCalls(at(89, phase)))
      EXPECT_FALSE(call.op == ScreenOp::line && call.args[1] == 84) << phase;
  EXPECT_TRUE(contains(fieldCalls(at(90, 0)), line(4, 84, 110, 13)));
}

TEST(StarField, EveryFigureMovesOnePixelPerFrameThroughTheTurn) {
  // Follow every coloured drawing (a ring or a line) frame by frame over a
  // whole turn, the wrap of the edge from 360 to 1 included: each stands one
  // pixel right of where it stood, its erase one pixel left of it, or it has
  // just entered at the left end, or it left from beyond the right end.
  using Drawing = std::tuple<float, float, float, float>;  // y, radius or bottom, colour, x
  std::multiset<Drawing> previous;
  float edge = 1;
  for (int frame = 0; frame < 2880 + 16; ++frame) {
    const float phase = static_cast<float>(frame % 8);
    const auto calls = fieldCalls(at(edge, phase));
    std::multiset<Drawing> current;
    for (std::size_t i = 1; i < calls.size(); i += 2) {
      const auto& a = calls[i].args;
      const bool isLine = calls[i].op == ScreenOp::line;
      const Drawing d{a[1], isLine ? a[3] : a[2], isLine ? a[4] : a[3], a[0]};
      EXPECT_EQ(calls[i - 1].args[0], a[0] - 1);
      current.insert(d);
      if (frame == 0) continue;
      const Drawing before{std::get<0>(d), std::get<1>(d), std::get<2>(d), a[0] - 1};
      EXPECT_TRUE(previous.count(before) > 0 || a[0] <= 4)
          << "edge " << edge << " phase " << phase << " x " << a[0];
    }
    for (const Drawing& d : previous) {
      const Drawing after{std::get<0>(d), std::get<1>(d), std::get<2>(d), std::get<3>(d) + 1};
      EXPECT_TRUE(current.count(after) > 0 || std::get<3>(d) >= 642)
          << "left at x " << std::get<3>(d) << ", edge " << edge << " phase " << phase;
    }
    previous = current;
    if (phase == 7) edge = edge == 360 ? 1 : edge + 1;
  }
}

TEST(StarField, HeightElevenLandsOnRowEightyTwo) {
  Screen screen;
  drawStarField(at(80, 0), screen);  // the star at 33, height 11, at x = 380
  EXPECT_EQ(screen.picture().at(380, 82), 15);
  EXPECT_EQ(screen.picture().at(380, 81), 0);
  EXPECT_EQ(screen.picture().at(379, 82), 15);
  EXPECT_EQ(screen.picture().at(381, 82), 15);
}

TEST(StarCatalogue, HoldsItsFiguresInCellOrder) {
  int stars = 0, rings = 0, lines = 0, emptyCells = 0, cell = 0;
  for (const StarCell& c : starCatalogue()) {
    EXPECT_EQ(c.cellAngle, cell += 10);
    emptyCells += c.figures.empty();
    for (const SkyFigure& f : c.figures) {
      if (f.kind == FigureKind::star) {
        ++stars;
        rings += f.ringCount;
        for (int r = 0; r < f.ringCount; ++r) EXPECT_EQ(f.rings[r].radius, r + 1);
      } else {
        ++lines;
      }
      // Figures stand within their cell's ten degrees, with the stated exceptions.
      const bool exception = c.cellAngle == 360 || (c.cellAngle == 340 && f.figureAngle == 350);
      if (!exception) {
        EXPECT_GE(f.figureAngle, c.cellAngle);
        EXPECT_LT(f.figureAngle, c.cellAngle + 10);
      }
    }
  }
  EXPECT_EQ(stars, 27);
  EXPECT_EQ(rings, 43);
  EXPECT_EQ(lines, 8);
  EXPECT_EQ(emptyCells, 13);
}

}  // namespace
}  // namespace pelmorin
