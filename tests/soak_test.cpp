// A million frames headless on a frozen clock: no crash, no growth in
// resident memory, and the same picture at the same point of every turn.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>

#include "tests/support/resident_pages.h"
#include "tests/support/started_chart.h"

namespace pelmorin {
namespace {

constexpr long framesPerTurn = 2880;

using testing::residentPages;
using testing::residentPagesAreExact;

long soakFrames() {
  // PELMORIN_SOAK_FRAMES shortens the soak for slow (sanitized) builds.
  const char* text = std::getenv("PELMORIN_SOAK_FRAMES");
  const long frames = text ? std::atol(text) : 0;
  return frames > 0 ? frames : 1'000'000;
}

TEST(Soak, AMillionFramesRepeatEveryTurnInFlatMemory) {
  testing::StartedChart chart(7 * 3600 + 13 * 60, "11-05-2025");
  chart.io.keepTones = false;
  for (long frame = 0; frame < 2 * framesPerTurn; ++frame) ASSERT_TRUE(chart.frame());
  const Picture secondTurnEnd = chart.picture();
  // Reading the count faults in the reading code's own pages the first time.
  residentPages();
  long pagesBefore = -1;

  const long frames = soakFrames();
  long turnsCompared = 0;
  for (long frame = 2 * framesPerTurn; frame < frames; ++frame) {
    ASSERT_TRUE(chart.frame());
    if ((frame + 1) % framesPerTurn == 0) {
      ASSERT_TRUE(chart.picture() == secondTurnEnd) << "the turn ending at frame " << frame + 1;
      // From the twentieth turn on: a sanitized build still takes a page or two
      // once in the first turns.
      if (++turnsCompared == 20) pagesBefore = residentPages();
    }
  }
  const long pagesAfter = residentPages();
  if (residentPagesAreExact && pagesBefore >= 0) {
    EXPECT_EQ(pagesAfter, pagesBefore) << "resident pages grew";
  }
  EXPECT_GE(turnsCompared, (frames - 2 * framesPerTurn) / framesPerTurn);
  // A tenth of the degrees sound the tone, all eight frames of each.
  EXPECT_EQ(chart.io.toneCount, frames / 10 / 8 * 8) << "tone frames";
  EXPECT_LE(chart.state.pixelStep, 79);
  EXPECT_GE(chart.state.edgeAngle, 1);
  EXPECT_LE(chart.state.edgeAngle, 360);
}

}  // namespace
}  // namespace pelmorin
