#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <limits>

#include "present/sound/sdl_tone.h"

namespace pelmorin {
namespace {

using Clock = std::chrono::steady_clock;

double secondsTaken(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The dummy driver takes samples at the real rate with no sound card, so the
// waiting is the same as on a real device.
class SdlTone : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    tone = openAudioTone();
    ASSERT_NE(tone, nullptr);
  }
  std::unique_ptr<ToneGenerator> tone;
};

TEST_F(SdlTone, SecondToneWaitsForTheFirstToEnd) {
  constexpr float ticks = 4;  // 220 ms
  constexpr double length = ticks * 0.055;
  EXPECT_LT(secondsTaken([&] { tone->playTone(1500, ticks); }), 0.6 * length);
  const double waited = secondsTaken([&] { tone->playTone(1500, ticks); });
  EXPECT_GE(waited, 0.6 * length);
  // Bounded by the tone plus the stall margin, with room for a busy machine.
  EXPECT_LT(waited, length + 1.5);
}

TEST_F(SdlTone, SilenceEndsTheToneSoTheNextNeedNotWait) {
  tone->playTone(1500, 20);  // 1.1 s
  tone->silence();
  EXPECT_LT(secondsTaken([&] { tone->playTone(1500, 1); }), 0.5);
}

TEST_F(SdlTone, EmptyOrOddTonesNeitherWaitNorFail) {
  tone->playTone(1500, 10);  // 550 ms sounding behind the odd ones
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float lengths[] = {0, -1, -1e30f, nan, inf};
  for (float ticks : lengths) {
    EXPECT_LT(secondsTaken([&] { tone->playTone(1500, ticks); }), 0.2) << "ticks " << ticks;
  }
}

TEST_F(SdlTone, ARestStillTakesItsTime) {
  tone->playTone(0, 4);
  EXPECT_GE(secondsTaken([&] { tone->playTone(1500, 1); }), 0.6 * 4 * 0.055);
}

TEST(SilentTone, NeverWaits) {
  auto tone = openSilentTone();
  EXPECT_LT(secondsTaken([&] {
              tone->playTone(1500, 20);
              tone->playTone(1500, 20);
              tone->silence();
            }),
            0.2);
}

}  // namespace
}  // namespace pelmorin
