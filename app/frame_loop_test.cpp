/*
 * Runs start-up and the frame loop against a scripted clock, date and keys, then checks printed
 * text, lit pixels, state fields and recorded tones. Start-up has already run once a Chart is
 * constructed, so its first frame() call is frame 0. Most expected numbers rest on one pace: the
 * edge angle gains a degree every 8 frames, so a full turn takes 360 * 8 = 2,880 frames.
 */
#include "app/frame_loop.h"

#include <gtest/gtest.h>

#include "tests/support/picture_text.h"
#include "tests/support/started_chart.h"

namespace pelmorin {
namespace {

using testing::rowText;
using testing::ScriptedIo;

// On 03-22 noon gives local angle 360, and clock time added in degrees turns it on by as many:
// noon + 3 * degree gives 3, noon - degree gives 359.
constexpr float noon = 43200;
constexpr float degree = 240;  // seconds of clock per degree

using Chart = testing::StartedChart;

TEST(StartUp, PrintsTheTitleAndTheSunOnce) {
  Chart chart(noon, "01-01-2025");
  const Picture& p = chart.screen.picture();
  EXPECT_EQ(rowText(p, 1, 1, 34, 15), "pelmorin chart northern hemisphere");
  EXPECT_EQ(rowText(p, 25, 57, 11, 14), "-79  galaxy");
  EXPECT_EQ(chart.state.piApprox, 3.1416f);
  EXPECT_EQ(chart.state.pixelStep, 0);
  EXPECT_EQ(chart.io.clockReads, 1);
  EXPECT_EQ(chart.io.dateReads, 1);

  Chart spring(noon, "03-22-2025");
  // The blank stands where -79 has its minus sign, and the padding keeps "galaxy" starting in
  // column 62 for both values.
  EXPECT_EQ(rowText(spring.screen.picture(), 25, 57, 11, 14), " 0   galaxy");
}

TEST(FrameLoop, CountsFramesAndPrintsTheLocalAngle) {
  Chart chart(noon, "03-22-2025");  // edge 40, local 360
  for (int frame = 0; frame < 170; ++frame) {
    ASSERT_TRUE(chart.frame());
    const Picture& p = chart.screen.picture();
    // The trailing blank matters when 79 falls back to 0: at frame 80 it must have covered the 9
    // left in column 4.
    std::string counter(1, ' ');
    counter += std::to_string(frame % 80);
    counter += ' ';
    EXPECT_EQ(rowText(p, 3, 2, static_cast<int>(counter.size()), 14), counter) << frame;
    EXPECT_EQ(rowText(p, 3, 7, 12, 14), "delta pixels");
    EXPECT_LE(chart.state.pixelStep, 79);
    // The label frame after an advance is the first to show the new angle.
    const int edge = 40 + frame / 8;
    const int local = edge - 40 == 0 ? 360 : edge - 40;
    char shown[12];
    std::snprintf(shown, sizeof shown, "%03d", local);
    EXPECT_EQ(rowText(p, 24, 58, 9, 14), std::string(shown) + " local") << frame;
  }
}

TEST(FrameLoop, EdgeAngleWrapsFrom360ToOne) {
  // Forty degrees before noon takes the edge from 40 down to 0, which is held as 360.
  Chart chart(noon - 40 * degree, "03-22-2025");  // edge 360
  ASSERT_EQ(chart.state.edgeAngle, 360);
  for (int frame = 0; frame < 8; ++frame) {
    EXPECT_EQ(chart.state.edgeAngle, 360) << frame;
    chart.frame();
  }
  EXPECT_EQ(chart.state.edgeAngle, 1);
  for (int frame = 0; frame < 8; ++frame) chart.frame();
  EXPECT_EQ(chart.state.edgeAngle, 2);
  // The edge is now 2, so an offset taken again from it would be 2; 360 mod 10 is 0.
  EXPECT_EQ(chart.state.cellOffset, 0);  // fixed at start-up
}

TEST(FrameLoop, ToneSoundsThroughTheGroupOfATenthDegree) {
  struct Case {
    float clockSeconds;
    std::vector<int> toneFrames;
  };
  std::vector<int> firstGroup = {0, 1, 2, 3, 4, 5, 6, 7};
  std::vector<int> secondGroup = {8, 9, 10, 11, 12, 13, 14, 15};
  // clang-format off
  const Case cases[] = {
      {noon, firstGroup},                 // local 360
      {noon - 10 * degree, firstGroup},   // local 350
      {noon - degree, secondGroup},       // local 359, then 360
      {noon + 3 * degree, {}},            // local 3 and 4
      {noon + 10 * degree, firstGroup},   // local 10
      {noon + 5 * degree, {}},            // local 5: a fifth degree is no tenth
      {noon + 15 * degree, {}},           // local 15
      {noon - 5 * degree, {}},            // local 355
      {noon - 6 * degree, {}},            // local 354, then 355
  };
  // clang-format on
  for (const auto& c : cases) {
    Chart chart(c.clockSeconds, "03-22-2025");
    for (int frame = 0; frame < 16; ++frame) chart.frame();
    std::vector<int> frames;
    // The number of key polls before a tone serves as its frame index, so a tone in the first
    // frame counts as 0. Comparing whole lists also catches a second tone within one frame.
    for (const auto& tone : chart.io.tones) {
      frames.push_back(tone.pollsBefore);
      EXPECT_EQ(tone.hertz, 1500);
      EXPECT_EQ(tone.ticks, 0.2f);
    }
    EXPECT_EQ(frames, c.toneFrames) << c.clockSeconds;
  }
}

TEST(FrameLoop, KeysAheadOfEscapeDelayTheEndOneFrameEach) {
  Chart chart(noon, "06-21-2025");
  // The explicit length 2 keeps the key that begins with a NUL byte; without it the string would
  // be empty.
  chart.io.keys = {"a", std::string("\0H", 2), "\x1b", "b"};
  // Starts at 1 because the call that returns false is a frame too: "a", the two-byte key, then
  // Escape make 3, and "b" stays unread.
  int frames = 1;
  while (chart.frame()) ++frames;
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(chart.io.keys.size(), 1u);
}

TEST(FrameLoop, TheClockPanelReadsTheClockEveryFrame) {
  Chart chart(noon, "12-31-2025");
  chart.frame();
  chart.io.clockSeconds = 0;
  chart.io.dateText = "01-01-2026";
  chart.frame();
  const Picture& p = chart.screen.picture();
  EXPECT_EQ(rowText(p, 2, 67, 6, 15), "00 hrs");
  EXPECT_EQ(rowText(p, 23, 58, 11, 15), "01 JAN 2026");
  // The sky keeps its start-up angles.
  EXPECT_EQ(chart.state.sunAngle, 280);
  EXPECT_EQ(rowText(p, 25, 57, 4, 14), " 280");
}

TEST(FrameLoop, PictureRepeatsEveryFullTurn) {
  // 2,880 frames bring the edge back to its start: from the second turn on
  // the picture is the same at frame k and k + 2,880.
  for (const char* date : {"01-15-2025", "06-21-2024", "12-31-2025"}) {
    Chart chart(noon + 123 * degree, date);
    for (int frame = 0; frame < 2880; ++frame) chart.frame();
    std::vector<Picture> secondTurn;
    for (int frame = 0; frame < 2880; ++frame) {
      chart.frame();
      // 97 shares no factor with 80, so the 30 samples fall on differing steps of the frame cycle.
      if (frame % 97 == 0) secondTurn.push_back(chart.screen.picture());
    }
    std::size_t i = 0;
    for (int frame = 0; frame < 2880; ++frame) {
      chart.frame();
      if (frame % 97 == 0) {
        EXPECT_TRUE(chart.screen.picture() == secondTurn[i++]) << date << " " << frame;
      }
    }
  }
}

TEST(FrameLoop, NothingIsLitOutsideTheStripAndThePrintedCells) {
  // Cells the chart prints into, as (row, first column, last column).
  const struct {
    int row, first, last;
  } printed[] = {{1, 1, 34}, {2, 67, 72},  {3, 2, 18},   {3, 67, 72}, {4, 67, 72},
                 {16, 1, 4}, {23, 58, 68}, {24, 58, 66}, {25, 57, 67}};
  for (const char* date : {"02-10-2025", "06-21-2025", "10-01-2024"}) {
    Chart chart(noon, date);
    for (int frame = 0; frame < 2880; ++frame) {
      chart.frame();
      // 7 shares no factor with 80 either, so any 80 samples in a row meet every pixelStep once.
      if (frame % 7 != 0) continue;
      for (auto [x, y] : testing::litPixels(chart.screen.picture())) {
        if (y >= 40 && y <= 167) continue;  // the strip, with its labels on row 15
        // Cells are 8 x 8 pixels and counted from 1: pixel 528,8 is row 2, column 67.
        const int row = y / 8 + 1, column = x / 8 + 1;
        bool inText = false;
        for (const auto& cell : printed)
          inText |= row == cell.row && column >= cell.first && column <= cell.last;
        ASSERT_TRUE(inText) << date << " frame " << frame << " pixel " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace pelmorin
