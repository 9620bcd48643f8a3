// The shortcut for refilling a level line must never change the picture:
// the same calls with it and without it give the same pixels, call by call.
#include <gtest/gtest.h>

#include <random>

#include "platform/screen.h"
#include "tests/support/started_chart.h"

namespace pelmorin {
namespace {

// Quick and plain get identical calls, so a difference can only come from the shortcut: a kept
// span that should have been dropped, or a changed pixel that was not noted.
TEST(FilledSpanShortcut, RandomCallsGiveThePlainPicture) {
  Screen quick, plain;
  plain.useFilledSpanShortcut(false);
  // The fixed seed repeats the same calls on each run with the same library, so a reported call
  // number can be found again.
  std::mt19937 random(2026);
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  // A few rows and spans used over and over, so that refills are common.
  const int rows[] = {100, 99, 101, 8, 199};
  // After clipping, the second and third spans are both columns 0 to 639 and so can refill each
  // other; the first becomes 1 to 639.
  const int spans[][2] = {{1, 640}, {0, 639}, {-50, 700}, {100, 200}};
  for (int call = 0; call < 40000; ++call) {
    const int kind = pick(0, 99);
    const float colour = static_cast<float>(pick(0, 99) < 60 ? 13 : pick(0, 15));
    const auto c = static_cast<int>(colour);
    // Random values must be picked before this is called: the lambda runs once per screen, and a
    // pick inside it would give the two screens different figures.
    auto both = [&](auto&& draw) {
      draw(quick);
      draw(plain);
    };
    if (kind < 40) {
      const int row = rows[pick(0, 4)];
      const auto& span = spans[pick(0, 3)];
      both([&](Screen& s) { s.drawLine(span[0], row, span[1], row, c); });
    } else if (kind < 65) {
      const float x = static_cast<float>(pick(-5, 645)), top = static_cast<float>(pick(90, 101));
      const float bottom = static_cast<float>(pick(99, 110));
      both([&](Screen& s) { s.drawLine(x, top, x, bottom, c); });
    } else if (kind < 75) {
      const float x = static_cast<float>(pick(0, 639)), y = static_cast<float>(pick(95, 105));
      both([&](Screen& s) { s.plotPoint(x, y, c); });
    } else if (kind < 85) {
      const float x = static_cast<float>(pick(-10, 650)), y = static_cast<float>(pick(90, 110));
      const float r = static_cast<float>(pick(1, 13));
      both([&](Screen& s) { s.drawCircle(x, y, r, c); });
    } else if (kind < 90) {
      const float x1 = static_cast<float>(pick(0, 639)), x2 = static_cast<float>(pick(0, 639));
      both([&](Screen& s) { s.drawLine(x1, 90, x2, 110, c); });
    } else if (kind < 97) {
      // Text row 13 covers pixel rows 96 to 103, so its cells overwrite parts of the lines on rows
      // 99 to 101 and the kept span has to go.
      const float row = static_cast<float>(pick(12, 14)), column = static_cast<float>(pick(1, 80));
      both([&](Screen& s) {
        s.setTextColour(c);
        s.locateCursor(row, column);
        s.printText("ab");
      });
    } else if (kind < 99) {
      both([&](Screen& s) {
        // A new line from row 24 scrolls the picture up by 8 pixel rows, which leaves a remembered
        // line's row out of date.
        s.locateCursor(24, 1);
        s.printTextLine("scroll");
      });
    } else {
      both([&](Screen& s) { s.clearScreen(); });
    }
    ASSERT_TRUE(quick.picture() == plain.picture()) << "after call " << call << " of kind " << kind;
  }
}

TEST(FilledSpanShortcut, WholeTurnOfTheChartGivesThePlainPicture) {
  testing::StartedChart quick(43200, "02-14-2025"), plain(43200, "02-14-2025");
  plain.screen.useFilledSpanShortcut(false);  // start-up draws no lines, so this is in time
  for (int frame = 0; frame < 2880; ++frame) {
    quick.frame();
    plain.frame();
    // Compared once a frame rather than after each call, so this covers the chart's own drawing
    // order, while the random test finds the exact call.
    ASSERT_TRUE(quick.picture() == plain.picture()) << "frame " << frame;
  }
}

}  // namespace
}  // namespace pelmorin
