/*
 * Draws the degree scale, its labels and the meridian mark, and checks the ribbon and the mark by
 * the pixels they leave, the labels mostly by the calls they make. The input state comes from
 * frame(), the wanted ribbon from expectedRibbon(), and labelsPrinted() turns a log of calls back
 * into columns and values. The ribbon's movement test keeps one Screen over many frames, since a
 * tick that was not erased shows only in a later frame.
 */
#include "sky/scale_ribbon.h"

#include <gtest/gtest.h>

#include "tests/support/recorded_calls.h"

#include "tests/support/picture_text.h"

namespace pelmorin {
namespace {

ChartState frame(float pixelStep, float cellOffset, float edgeAngle = 50) {
  ChartState s;
  s.pixelStep = pixelStep;
  // Follows from pixelStep, so that step 79 gives phase 7; the ribbon and the labels read
  // pixelStep itself.
  s.pixelPhase = static_cast<float>(static_cast<int>(pixelStep) % 8);
  s.cellOffset = cellOffset;
  s.edgeAngle = edgeAngle;
  return s;
}

// What rows 94-105 must show after the ribbon of a frame, whatever came before.
std::set<std::pair<int, int>> expectedRibbon(int pixelStep, int cellOffset) {
  std::set<std::pair<int, int>> lit;
  // The baseline is drawn from x = 1, so column 0 is lit only where a tick falls on it, as tick -1
  // does at step 4 and offset 0: -8 + 4 + 4 = 0.
  for (int x = 1; x < screenWidth; ++x) lit.insert({x, 100});
  // Ticks run down to -19 so that the scale still reaches the left edge at the largest shift: at
  // step 79 and offset 9, tick -19 stands at -152 + 79 + 72 + 4 = 3.
  for (int tick = 81; tick >= -19; --tick) {
    const int x = 8 * tick + pixelStep + 8 * cellOffset + 4;
    if (x < 0 || x >= screenWidth) continue;
    const int top = tick % 10 == 0 ? 94 : 97;
    const int bottom = tick % 10 == 0 ? 105 : 103;
    for (int y = top; y <= bottom; ++y) lit.insert({x, y});
  }
  // The last erase line's cut in the baseline is mended only next frame.
  lit.erase({8 * -19 + pixelStep + 8 * cellOffset + 3, 100});
  return lit;
}

TEST(ScaleRibbon, LongTickFortyStandsOnTheMeridianMark) {
  Screen screen;
  // Tick 40 stands at 8 * 40 + 4 = 324, and the short tick 41 eight pixels further right at 332.
  drawScaleRibbon(frame(0, 0), screen);
  for (int y = 94; y <= 105; ++y) EXPECT_EQ(screen.picture().at(324, y), 13) << y;
  EXPECT_EQ(screen.picture().at(323, 97), 0);
  EXPECT_EQ(screen.picture().at(332, 97), 13);  // a short tick ...
  EXPECT_EQ(screen.picture().at(332, 104), 0);  // ... ends at row 103
}

TEST(ScaleRibbon, MovesOnePixelPerFrameWithoutRemnants) {
  for (int cellOffset = 0; cellOffset <= 9; ++cellOffset) {
    // Made once per offset and not once per step, so each frame is drawn over the one before.
    Screen screen;
    // The steps pass through the wrap from 79 to 0. There tick t + 10 lands one pixel right of
    // where tick t stood, so long ticks follow long ticks and the usual erase still fits.
    for (int step : {70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 0, 1, 2, 3, 4, 5, 6, 7, 8}) {
      drawScaleRibbon(frame(static_cast<float>(step), static_cast<float>(cellOffset)), screen);
      EXPECT_EQ(testing::litPixels(screen.picture()), expectedRibbon(step, cellOffset))
          << "pixelStep " << step << " cellOffset " << cellOffset;
    }
  }
}

TEST(ScaleRibbon, LastEraseLeavesBaselinePixelTwoBlack) {
  Screen screen;
  // Tick -19, the last one drawn, stands at x = 3 here, so its erase cuts column 2 and no later
  // tick redraws the baseline over it.
  drawScaleRibbon(frame(79, 9), screen);
  EXPECT_EQ(screen.picture().at(2, 100), 0);
  EXPECT_EQ(screen.picture().at(1, 100), 13);
  EXPECT_EQ(screen.picture().at(3, 100), 13);
  EXPECT_EQ(screen.picture().at(0, 100), 0);
}

struct PrintedLabel {
  float column;
  float value;
};

// The labels a label frame prints, read back from the calls it made.
std::vector<PrintedLabel> labelsPrinted(const ChartState& s, int* rightEndBlanks = nullptr) {
  const auto log = testing::recordedCalls([&](Screen& screen) { drawDegreeLabels(s, screen); });
  std::vector<PrintedLabel> labels;
  float column = 0;
  if (rightEndBlanks) *rightEndBlanks = 0;
  for (std::size_t i = 0; i < log.size(); ++i) {
    // A label is located twice, first one column to the left for clearing; the later position is
    // the one that holds when its number is printed.
    if (log[i].op == ScreenOp::locate) column = log[i].args[1];
    if (log[i].op == ScreenOp::number) labels.push_back({column, log[i].args[0]});
    // Labels stay below column 76 and their clearing starts further left still, so three blanks at
    // 76 come only from a label that is out of range.
    if (rightEndBlanks && log[i].op == ScreenOp::text && log[i].text == "   " && column == 76)
      ++*rightEndBlanks;
  }
  return labels;
}

TEST(DegreeLabels, EveryTenthDegreeAtItsTick) {
  const struct {
    // The order here differs from the parameters of frame(), which takes cellOffset before
    // edgeAngle.
    float pixelStep, edgeAngle, cellOffset;
    std::vector<float> values, columns;
    int rightEndBlanks;
  } cases[] = {
      {0, 50, 0, {340, 350, 360, 10, 20, 30, 40}, {70, 60, 50, 40, 30, 20, 10}, 2},
      {16, 31, 9, {320, 330, 340, 350, 360, 10, 20}, {71, 61, 51, 41, 31, 21, 11}, 2},
  };
  // In the first case label 80 has column 80 - 10 = 70. As 50 is less than 80, the reference is
  // 410, and the value is 420 - 80 = 340. Labels 10 and 0 fall at columns 0 and -10 and give the
  // two blanks.
  for (const auto& c : cases) {
    int blanks = 0;
    const auto labels = labelsPrinted(frame(c.pixelStep, c.cellOffset, c.edgeAngle), &blanks);
    ASSERT_EQ(labels.size(), c.values.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
      EXPECT_EQ(labels[i].value, c.values[i]) << i;
      EXPECT_EQ(labels[i].column, c.columns[i]) << i;
    }
    EXPECT_EQ(blanks, c.rightEndBlanks);
  }
}

TEST(DegreeLabels, SevenOrEightPerFrame) {
  for (int group = 0; group <= 9; ++group)
    for (int cellOffset = 0; cellOffset <= 9; ++cellOffset) {
      const int sum = group + cellOffset;
      // A label's column is labelIndex - 10 + sum and must lie from 2 to 75. Sums 2 to 5 admit
      // labels 10 to 80, and sums 12 to 15 labels 0 to 70; other sums lose one more at an end.
      const std::size_t expected = (sum >= 2 && sum <= 5) || (sum >= 12 && sum <= 15) ? 8 : 7;
      EXPECT_EQ(labelsPrinted(frame(static_cast<float>(group * 8), static_cast<float>(cellOffset),
                                    static_cast<float>(cellOffset + group + 100)))
                    .size(),
                expected)
          << "group " << group << " cellOffset " << cellOffset;
    }
}

TEST(DegreeLabels, TheRightmostLabelIsCutByTheRightEndBlank) {
  // INT(pixelStep / 8) + cellOffset = 3: label 80 at column 73, label 0 off the left end.
  Screen screen;
  // Filler on the next text row makes the wrapped blanks visible.
  screen.locateCursor(16, 1);
  screen.printText("xxxx");
  // Label 80 prints 280 - 80 = 200 at column 73. Label 0 comes last, at column -7, and its blanks
  // at column 76 cover the final digit.
  drawDegreeLabels(frame(0, 3, 273), screen);
  const Picture& p = screen.picture();
  EXPECT_EQ(testing::rowText(p, 15, 73, 6, 15), " 20   ");  // 200 lost its last digit
  EXPECT_EQ(testing::rowText(p, 16, 1, 4, 15), "    ");     // its trailing blanks wrapped
  EXPECT_EQ(testing::rowText(p, 15, 63, 5, 15), " 210 ");

  // With the sum 6 the rightmost label has reached column 76 and is gone.
  Screen later;
  // These digits stand where a departed label would have left its own.
  later.locateCursor(15, 76);
  later.printText("123");
  drawDegreeLabels(frame(0, 6, 126), later);
  EXPECT_EQ(testing::rowText(later.picture(), 15, 76, 3, 15), "   ");
}

TEST(MeridianMark, ThreeLinesLeavingTheLabelRowFree) {
  Screen screen;
  drawMeridianMark(screen);
  std::set<std::pair<int, int>> expected;
  for (auto [top, bottom] : {std::pair{63, 79}, {90, 110}, {121, 137}})
    for (int y = top; y <= bottom; ++y) expected.insert({324, y});
  // Compares the whole picture, so a stray pixel in the gaps between the lines fails too.
  EXPECT_EQ(testing::litPixels(screen.picture()), expected);
}

}  // namespace
}  // namespace pelmorin
