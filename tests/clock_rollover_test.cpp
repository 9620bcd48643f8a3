// The running clock carried across midnight by the real program: the panel
// follows the calendar into the next day, while the sky keeps the angles it
// fixed at start-up.
#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>

#include "tests/support/files.h"
#include "tests/support/picture_text.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"

namespace pelmorin {
namespace {

namespace fs = std::filesystem;

// At 60 a second the last frame is drawn a second after the first, half a
// second past midnight: a slow machine may take it to the next second.
constexpr int frames = 60;
const testing::Environment utc = {{"TZ", "UTC"}};

struct Rollover {
  const char* name;
  const char* at;          // half a second before midnight
  const char* dateBefore;  // as the panel shows it at the start
  const char* dateAfter;
  const char* sunValue;  // fixed by the start's date; numbers print with a sign place
};

void PrintTo(const Rollover& r, std::ostream* out) { *out << r.name << " from " << r.at; }

class ClockRollover : public ::testing::TestWithParam<Rollover> {
 protected:
  std::optional<Picture> snapshotOf(std::vector<std::string> arguments, const std::string& name) {
    const std::string png = folder_.file(name);
    arguments.insert(arguments.end(), {"--display=headless", "--frames=" + std::to_string(frames),
                                       "--snapshot=" + png});
    testing::RunningChart chart = testing::spawnChart(arguments, utc);
    const auto run = testing::awaitChart(chart, std::chrono::seconds(30));
    if (!run || run->exitStatus != 0 || !run->err.empty()) {
      ADD_FAILURE() << name << ": " << (run ? run->err : std::string("still running"));
      return std::nullopt;
    }
    const auto read = testing::readIndexedPng(png);
    if (!read) return std::nullopt;
    return read->picture;
  }

  testing::TemporaryFolder folder_{"rollover"};
};

// Cells of the clock panel: the time at the top right, the date at the bottom.
bool inClockPanel(int x, int y) {
  const int row = y / 8 + 1;
  const int column = x / 8 + 1;
  return (row >= 2 && row <= 4 && column >= 67 && column <= 72) ||
         (row == 23 && column >= 58 && column <= 68);
}

TEST_P(ClockRollover, PanelTurnsToTheNextDayWhileTheSkyKeepsItsStart) {
  const Rollover c = GetParam();
  const std::string at = std::string("--at=") + c.at;
  const auto running = snapshotOf({at, "--fps=60"}, "running.png");
  const auto frozen = snapshotOf({at, "--frozen"}, "frozen.png");
  ASSERT_TRUE(running && frozen);

  EXPECT_EQ(testing::rowText(*frozen, 2, 67, 6, 15), "23 hrs");
  EXPECT_EQ(testing::rowText(*frozen, 4, 67, 6, 15), "59 sec");
  EXPECT_EQ(testing::rowText(*frozen, 23, 58, 11, 15), c.dateBefore);

  EXPECT_EQ(testing::rowText(*running, 2, 67, 6, 15), "00 hrs") << "midnight is hour 0, never 24";
  EXPECT_EQ(testing::rowText(*running, 3, 67, 6, 15), "00 min");
  const std::string seconds = testing::rowText(*running, 4, 67, 6, 15);
  EXPECT_TRUE(seconds == "00 sec" || seconds == "01 sec") << seconds;
  EXPECT_EQ(testing::rowText(*running, 23, 58, 11, 15), c.dateAfter);

  // The sun's angle was taken from the date at start-up and stays.
  EXPECT_EQ(testing::rowText(*running, 25, 57, 4, 14), c.sunValue);
  int differing = 0;
  std::string first;
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x)
      if (!inClockPanel(x, y) && running->at(x, y) != frozen->at(x, y)) {
        if (differing++ == 0) first = std::to_string(x) + ", " + std::to_string(y);
      }
  EXPECT_EQ(differing, 0) << "pixels outside the clock panel differ from the frozen run, first at "
                          << first;
}

INSTANTIATE_TEST_SUITE_P(Midnights, ClockRollover,
                         // clang-format off
    ::testing::Values(Rollover{"yearEnd", "12-31-2026 23:59:59.50", "31 DEC 2026", "01 JAN 2027", " 280"},
                      Rollover{"monthEnd", "06-30-2026 23:59:59.50", "30 JUN 2026", "01 JUL 2026", " 98 "}),
                         // clang-format on
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace pelmorin
