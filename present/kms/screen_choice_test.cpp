/*
 * Replays made-up device reports through the screen choice and checks the results, with no device
 * opened. The helpers mode() and output() build the reports for the first table, while the refresh
 * and pacing tables spell their inputs out field by field. Each test is one loop over a table of
 * independent cases, so a new rule is covered by adding a row.
 */
#include "present/kms/screen_choice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pelmorin {
namespace {

// 1024 x 768 at 60 Hz, and others of the usual timings.
ScreenMode mode(int width, int height, bool preferred = false, int clock = 65000) {
  // The totals stay 1344 by 806 whatever size is asked for, so the clock alone sets the rate:
  // 65000 kHz gives 65,000,000 / 1,083,264, about 60 Hz, and 78750 kHz about 72.7.
  return {width, height, clock, 1344, 806, false, false, preferred};
}

ScreenOutput output(std::uint32_t id, bool connected, std::vector<ScreenMode> modes,
                    std::uint32_t current, std::vector<std::uint32_t> possible) {
  return {id, connected, std::move(modes), current, std::move(possible)};
}

TEST(ChooseScreen, TakesTheFirstConnectedOutputItsPreferredModeAndItsCrtc) {
  const struct {
    const char* what;
    std::vector<ScreenOutput> outputs;
    // Read as output index, mode index, CRTC id: {1, 0, 41} is the second output's first mode on
    // CRTC 41, the front of its possible list and not the lowest id.
    std::optional<ScreenChoice> expected;
  } cases[] = {
      {"one output, its preferred mode not first",
       {output(31, true, {mode(1920, 1080), mode(1024, 768, true), mode(800, 600)}, 40, {40})},
       ScreenChoice{0, 1, 40}},
      {"a disconnected output before the connected one",
       {output(31, false, {mode(1920, 1080, true)}, 0, {40}),
        output(32, true, {mode(800, 600, true)}, 0, {41, 40})},
       ScreenChoice{1, 0, 41}},
      {"no CRTC driving it yet: the first that can",
       {output(31, true, {mode(1024, 768, true)}, 0, {44, 45})},
       ScreenChoice{0, 0, 44}},
      {"no preferred mode: the largest",
       {output(31, true, {mode(800, 600), mode(1280, 1024), mode(1024, 768)}, 40, {40})},
       ScreenChoice{0, 1, 40}},
      {"same size: the faster",
       {output(31, true, {mode(1024, 768, false, 65000), mode(1024, 768, false, 78750)}, 40, {40})},
       ScreenChoice{0, 1, 40}},
      {"a preferred mode of no size is passed over",
       {output(31, true, {mode(0, 0, true), mode(640, 480)}, 40, {40})},
       ScreenChoice{0, 1, 40}},
      {"connected but no modes", {output(31, true, {}, 40, {40})}, std::nullopt},
      {"connected but no CRTC", {output(31, true, {mode(640, 480, true)}, 0, {})}, std::nullopt},
      {"nothing connected", {output(31, false, {mode(640, 480, true)}, 40, {40})}, std::nullopt},
      {"no outputs at all", {}, std::nullopt},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so the label tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(chooseScreen(c.outputs), c.expected) << c.what;
}

TEST(RefreshRate, FollowsThePixelClockAndTheTotals) {
  const struct {
    ScreenMode mode;
    // The interlaced row is 74,250,000 / (2200 x 1125) = 30, doubled to 60; the double-scanned one
    // is 59.94, halved to 29.97.
    double hertz;
  } cases[] = {
      {{1024, 768, 65000, 1344, 806, false, false, false}, 60.004},
      {{1920, 1080, 148500, 2200, 1125, false, false, false}, 60.0},
      {{1920, 1080, 74250, 2200, 1125, true, false, false}, 60.0},  // interlaced: fields
      {{320, 240, 25175, 800, 525, false, true, false}, 29.97},     // double scan
      {{640, 480, 0, 800, 525, false, false, false}, 0},            // unknown
      {{640, 480, 25175, 0, 525, false, false, false}, 0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(refreshRate(c.mode), c.hertz, 0.01) << c.mode.width << " x " << c.mode.height;
}

TEST(ChoosePacing, VerticalBlanksPaceOnlyWhenNoRateIsAsked) {
  // Infinity compares equal to itself, so the defaulted operator== can check the unpaced rows
  // exactly.
  const double unpaced = std::numeric_limits<double>::infinity();
  const struct {
    double asked;
    bool vblank;
    double refresh;
    ConsolePacing expected;
  } cases[] = {
      {0, true, 60.0, {true, unpaced}},
      {0, false, 75.0, {false, 75.0}},          // flips that complete at once: the mode's rate
      {0, false, 0.0, {false, 60.0}},           // a mode that says nothing
      {10, true, 60.0, {false, 10}},            // --fps wins over the blanks
      {unpaced, true, 60.0, {false, unpaced}},  // --fps=max
  };
  // An infinite rate is above 0, so it is taken as asked before the blanks are looked at.
  for (const auto& c : cases)
    EXPECT_EQ(choosePacing(c.asked, c.vblank, c.refresh), c.expected)
        << c.asked << " " << c.vblank << " " << c.refresh;
}

}  // namespace
}  // namespace pelmorin
