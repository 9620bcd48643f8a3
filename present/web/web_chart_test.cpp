#include "present/web/web_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "present/web/query_options.h"

namespace pelmorin {
namespace {

using namespace std::chrono_literals;
using Clock = PageSide::Clock;

// A page whose clock the test moves, and which sounds tones one after the
// other on that clock, as Web Audio would.
class FakePage final : public PageSide {
 public:
  Clock::time_point now() override {
    const Clock::time_point t = time;
    time += stepPerRead;
    return t;
  }
  Clock::time_point startTone(float hertz, double seconds) override {
    const Clock::time_point start = std::max(time, toneEnds);
    toneEnds =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    tones.push_back({hertz, seconds, start});
    return start;
  }
  void silence() override { ++silenced; }

  struct Tone {
    float hertz;
    double seconds;
    Clock::time_point start;
  };
  Clock::time_point time = Clock::time_point{} + 1000s;
  Clock::duration stepPerRead{};  // how far each reading of the clock moves it
  Clock::time_point toneEnds{};
  std::vector<Tone> tones;
  int silenced = 0;
};

// A frozen moment whose first frame sounds the tone, found by the chart itself.
std::string momentWithTone() {
  for (int minute = 0; minute < 24 * 60; minute += 4) {
    char at[64];
    std::snprintf(at, sizeof at, "at=06-21-2026+%02d:%02d:00&frozen", minute / 60, minute % 60);
    FakePage page;
    WebChart chart(page);
    chart.start(at);
    chart.animate(page.time);
    if (!page.tones.empty()) return at;
  }
  ADD_FAILURE() << "no moment sounds the tone";
  return {};
}

// Animation frames at 60 Hz for `seconds`, the first at once and the last
// 1/60 s before the end; the frames shown.
long long animateFor(WebChart& chart, FakePage& page, double seconds) {
  const long long before = chart.framesShown();
  const auto interval = std::chrono::duration_cast<Clock::duration>(1s) / 60;
  for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
    chart.animate(page.time);
    page.time += interval;
  }
  return chart.framesShown() - before;
}

TEST(WebChart, ABadQueryStartsNothingAndSaysWhyInTheCommandLinesWords) {
  FakePage page;
  WebChart chart(page);
  EXPECT_FALSE(chart.start("?frames=0"));
  EXPECT_EQ(chart.faultLine(),
            "pelmorin-chart: --frames: expected a whole number of 1 or more, as --frames=N, got "
            "'0'");
  EXPECT_FALSE(chart.running());
  EXPECT_FALSE(chart.animate(page.time));
  EXPECT_EQ(chart.framesShown(), 0);
  EXPECT_EQ(chart.picture(), Picture{});
  EXPECT_EQ(chart.pressKey({"a", "KeyA"}), WebChart::KeyUse::ignored);
}

TEST(WebChart, AQueryOverTheBoundIsRefusedWithALineOfItsOwn) {
  FakePage page;
  WebChart chart(page);
  const std::string longest = "at=" + std::string(WebChart::longestQuery - 3, 'A');
  // Up to the bound, a long bad value gets the command line's line.
  EXPECT_FALSE(chart.start(longest));
  EXPECT_EQ(chart.faultLine(), takeQuery(longest).faultLine);
  EXPECT_EQ(chart.faultLine().substr(0, 24), "pelmorin-chart: --at: ex");
  WebChart over(page);
  EXPECT_FALSE(over.start(longest + "A"));
  EXPECT_EQ(over.faultLine(),
            "pelmorin-chart: the page's query: at most 8192 characters, got 8193");
  EXPECT_FALSE(over.running());
  WebChart refused(page);
  EXPECT_FALSE(refused.refuseLongQuery(70000));
  EXPECT_EQ(refused.faultLine(),
            "pelmorin-chart: the page's query: at most 8192 characters, got 70000");
  EXPECT_FALSE(refused.animate(page.time));
}

TEST(WebChart, SaysTheTimeItsPanelShowsInWords) {
  const struct {
    const char* query;
    const char* words;
  } cases[] = {
      {"at=06-21-2026+09:30:00&frozen&mute", "09:30, 21 June 2026"},
      {"at=12-31-1999+23:59:59.99&frozen&mute", "23:59, 31 December 1999"},
      {"at=01-01-1601&frozen&mute", "00:00, 1 January 1601"},
      {"at=02-29-2028+12:05:00&frozen&mute", "12:05, 29 February 2028"},
  };
  for (const auto& c : cases) {
    FakePage page;
    WebChart chart(page);
    ASSERT_TRUE(chart.start(c.query));
    EXPECT_EQ(chart.shownTimeInWords(), "") << "before the first frame";
    chart.animate(page.time);
    EXPECT_EQ(chart.shownTimeInWords(), c.words) << c.query;
  }
}

TEST(WebChart, ByDefaultRunsOneFrameAnAnimationFrame) {
  FakePage page;
  WebChart chart(page);
  ASSERT_TRUE(chart.start("at=06-21-2026&frozen&mute"));
  EXPECT_NE(chart.picture(), Picture{});  // the title and the sun's value
  EXPECT_EQ(animateFor(chart, page, 1), 60);
}

TEST(WebChart, KeepsTheRateAskedForWhateverTheDisplaysRate) {
  const struct {
    const char* fps;
    double seconds;
    long long frames;
    // The frames whose deadlines fall within the animation frames' span:
    // one at once, then one a period up to seconds - 1/60.
  } cases[] = {{"30", 2, 60}, {"120", 1, 119}, {"24", 5, 120}, {"0.5", 10, 5}, {"250", 1, 247}};
  for (const auto& c : cases) {
    FakePage page;
    WebChart chart(page);
    ASSERT_TRUE(chart.start(std::string("at=06-21-2026&frozen&mute&fps=") + c.fps));
    const long long frames = animateFor(chart, page, c.seconds);
    EXPECT_EQ(frames, c.frames) << c.fps;
  }
}

TEST(WebChart, AtMaxFillsHalfAnAnimationFrameAndNoMore) {
  FakePage page;
  page.stepPerRead = 50us;  // the chart reads the page's clock once a frame
  WebChart chart(page);
  ASSERT_TRUE(chart.start("at=06-21-2026&frozen&mute&fps=max"));
  const Clock::time_point first = page.time;
  chart.animate(first);
  const auto interval = std::chrono::duration_cast<Clock::duration>(1s) / 60;
  const Clock::time_point start = first + interval;
  page.time = start;
  const long long before = chart.framesShown();
  chart.animate(start);
  const long long frames = chart.framesShown() - before;
  EXPECT_GT(frames, 10);
  EXPECT_LE(page.time - start, interval / 2 + 100us);
  // The time in frames, for the benchmark: 50 us each here.
  EXPECT_NEAR(chart.frameWorkSeconds(), double(chart.framesShown()) * 50e-6, 1e-9);
}

TEST(WebChart, AfterAPauseGoesOnAtItsRateWithoutCatchingUp) {
  FakePage page;
  WebChart chart(page);
  ASSERT_TRUE(chart.start("at=06-21-2026&frozen&mute&fps=10"));
  animateFor(chart, page, 1);
  page.time += 30s;  // a hidden tab: no animation frames at all
  chart.resume();
  EXPECT_LE(animateFor(chart, page, 1), 11);
  // Even without being told, frames far behind are let go.
  page.time += 30s;
  EXPECT_LE(animateFor(chart, page, 1), 11);
}

TEST(WebChart, EndsAtTheEndOfFrameNSilencingTheTone) {
  FakePage page;
  WebChart chart(page);
  ASSERT_TRUE(chart.start("at=06-21-2026&frozen&frames=5"));
  EXPECT_EQ(animateFor(chart, page, 1), 5);
  EXPECT_FALSE(chart.running());
  EXPECT_EQ(page.silenced, 1);
  EXPECT_EQ(chart.pressKey({"a", "KeyA"}), WebChart::KeyUse::ignored);
}

TEST(WebChart, TakesOneKeyAFrameAndEndsOnEscape) {
  FakePage page;
  WebChart chart(page);
  ASSERT_TRUE(chart.start("at=06-21-2026&frozen&mute"));
  chart.animate(page.time);
  EXPECT_EQ(chart.pressKey({"a", "KeyA"}), WebChart::KeyUse::taken);
  EXPECT_EQ(chart.pressKey({"F1", "F1"}), WebChart::KeyUse::taken);
  EXPECT_EQ(chart.pressKey({"Shift", "ShiftLeft"}), WebChart::KeyUse::ignored);
  EXPECT_EQ(chart.pressKey({"F11", "F11"}), WebChart::KeyUse::fullScreen);
  EXPECT_EQ(chart.pressKey({"Escape", "Escape"}), WebChart::KeyUse::taken);
  EXPECT_TRUE(chart.animate(page.time));   // takes "a"
  EXPECT_TRUE(chart.animate(page.time));   // takes F1
  EXPECT_FALSE(chart.animate(page.time));  // Escape
  EXPECT_EQ(chart.framesShown(), 4);
  EXPECT_EQ(page.silenced, 1);
}

TEST(WebChart, AskedForTonesAre1500HertzFor11Milliseconds) {
  const std::string at = momentWithTone();
  FakePage page;
  WebChart chart(page);
  ASSERT_TRUE(chart.start(at));
  animateFor(chart, page, 0.5);
  ASSERT_GE(page.tones.size(), 8u);
  for (const FakePage::Tone& tone : page.tones) {
    EXPECT_EQ(tone.hertz, 1500);
    EXPECT_NEAR(tone.seconds, 0.011, 1e-9);
  }
}

TEST(WebChart, AFrameWhoseToneMustWaitHoldsBackTheNext) {
  const std::string at = momentWithTone();
  FakePage page;
  WebChart chart(page);
  ASSERT_TRUE(chart.start(at + "&fps=max"));
  // The first frame's tone starts at once, the second's when it ends: the
  // third frame waits for that.
  chart.animate(page.time);
  ASSERT_EQ(page.tones.size(), 2u);
  EXPECT_EQ(chart.framesShown(), 2);
  EXPECT_EQ(page.tones[1].start, page.tones[0].start + 11ms);
  EXPECT_EQ(chart.nextFrameDue(), page.tones[1].start);
  page.time += 5ms;
  chart.animate(page.time);
  EXPECT_EQ(chart.framesShown(), 2);
  page.time = page.tones[1].start;
  chart.animate(page.time);
  EXPECT_EQ(chart.framesShown(), 3);
}

TEST(WebChart, MuteAsksForNoToneAndHoldsNothing) {
  const std::string at = momentWithTone();
  FakePage page;
  page.stepPerRead = 10us;
  WebChart chart(page);
  ASSERT_TRUE(chart.start(at + "&fps=max&mute"));
  chart.animate(page.time);
  EXPECT_TRUE(page.tones.empty());
  EXPECT_GT(chart.framesShown(), 8);
}

}  // namespace
}  // namespace pelmorin
