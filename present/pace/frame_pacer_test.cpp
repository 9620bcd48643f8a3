/*
 * Drives FramePacer with made-up time points instead of the real clock, so nothing sleeps and
 * deadlines are compared exactly. A parameterised suite checks how rates become periods. The plain
 * tests then each follow one pacer through its calls, whose order matters because a paced deadline
 * builds on the one before.
 */
#include "present/pace/frame_pacer.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace pelmorin {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;
constexpr double infinity = std::numeric_limits<double>::infinity();

struct RateCase {
  const char* name;
  double asked, presenterDefault;
  std::optional<Clock::duration> period;
};

void PrintTo(const RateCase& c, std::ostream* out) {
  *out << c.name << " (asked " << c.asked << ", default " << c.presenterDefault << ")";
}

class PacerRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(PacerRate, GivesThePeriodOfTheRate) {
  const FramePacer pacer(GetParam().asked, GetParam().presenterDefault);
  // The cast to clock ticks truncates, so 1/60 s is 16,666,666 ns; at 1e-10 frames a second the
  // 1e10 s period is cut to 86400 s.
  EXPECT_EQ(pacer.period(), GetParam().period);
  EXPECT_EQ(pacer.paced(), GetParam().period.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Rates, PacerRate,
    // clang-format off
    ::testing::Values(RateCase{"asked", 50, 60, 20ms}, RateCase{"defaultWhenNoneAsked", 0, 60,
                                                                 Clock::duration(16'666'666)},
                      RateCase{"maxIsUnpaced", infinity, 60, std::nullopt},
                      RateCase{"unpacedByDefault", 0, infinity, std::nullopt},
                      RateCase{"slowRatesStopAtADay", 1e-10, 60, 86400s},
                      RateCase{"fractional", 0.0333, 60, Clock::duration(30'030'030'030)}),
    // clang-format on
    [](const auto& test) { return std::string(test.param.name); });

TEST(FramePacer, DeadlinesRunOnAPeriodApartWhateverTheFramesCost) {
  FramePacer pacer(100, 60);
  const Clock::time_point start{1s};
  EXPECT_EQ(pacer.nextDeadline(start), start + 10ms);
  // Each frame asks at a different moment inside its period.
  EXPECT_EQ(pacer.nextDeadline(start + 10ms + 3ms), start + 20ms);
  // Asked at 29 ms, the pacer adds its 10 ms to the previous deadline of 20, not to the time
  // asked.
  EXPECT_EQ(pacer.nextDeadline(start + 20ms + 9ms), start + 30ms);
}

TEST(FramePacer, ALateFrameStartsTheRhythmAgainInsteadOfRushing) {
  FramePacer pacer(100, 60);
  const Clock::time_point start{1s};
  pacer.nextDeadline(start);                                  // due at 10 ms
  EXPECT_EQ(pacer.nextDeadline(start + 55ms), start + 55ms);  // far behind: no wait
  // Counted from the 55 ms deadline and not from this call's 56, which would give 66.
  EXPECT_EQ(pacer.nextDeadline(start + 56ms), start + 65ms);  // and on from there
}

TEST(FramePacer, UnpacedFramesAreDueAtOnce) {
  FramePacer pacer(infinity, 60);
  const Clock::time_point now{5s};
  EXPECT_EQ(pacer.nextDeadline(now), now);
}

TEST(FramePacer, RestartTakesTheNextFrameAsTheFirst) {
  FramePacer pacer(100, 60);
  const Clock::time_point start{1s};
  pacer.nextDeadline(start);
  pacer.restart();
  // Without restart() the deadline would run on to 20 ms.
  EXPECT_EQ(pacer.nextDeadline(start + 3ms), start + 13ms);
}

}  // namespace
}  // namespace pelmorin
