/*
 * Passes query strings to takeQuery and checks what it returns: the options, the fault line or the
 * ignored names. A good query leaves the fault line empty, so tests that read options from a
 * longer query check that first. Faults are compared as whole lines, which ties these tests to the
 * command line's exact wording.
 */
#include "present/web/query_options.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pelmorin {
namespace {

TEST(QueryOptions, TakesTheCommandLinesOptionsByTheirNames) {
  // The '+' decodes to the space between date and time, and the bare names carry no value, as
  // flags require.
  const QueryOptions q = takeQuery("?at=06-21-2026+09:30:00.25&frozen&frames=300&fps=0.0333&mute");
  ASSERT_EQ(q.faultLine, "");
  ASSERT_TRUE(q.options.at.has_value());
  EXPECT_EQ(q.options.at->month, 6);
  EXPECT_EQ(q.options.at->day, 21);
  EXPECT_EQ(q.options.at->year, 2026);
  EXPECT_EQ(q.options.at->hour, 9);
  EXPECT_EQ(q.options.at->minute, 30);
  EXPECT_EQ(q.options.at->hundredths, 25);
  EXPECT_TRUE(q.options.frozen);
  EXPECT_EQ(q.options.frames, 300);
  EXPECT_EQ(q.options.framesPerSecond, 0.0333);
  EXPECT_TRUE(q.options.mute);
  EXPECT_TRUE(q.ignored.empty());
}

TEST(QueryOptions, NothingGivenIsTheDefault) {
  // Empty fields between '&' signs are skipped, so the last query yields no parameters at all.
  for (const char* query : {"", "?", "?&&"}) {
    const QueryOptions q = takeQuery(query);
    EXPECT_EQ(q.faultLine, "") << query;
    EXPECT_FALSE(q.options.at.has_value()) << query;
    EXPECT_FALSE(q.options.frames.has_value()) << query;
    EXPECT_EQ(q.options.framesPerSecond, 0) << query;
    EXPECT_FALSE(q.options.frozen || q.options.mute) << query;
  }
}

TEST(QueryOptions, DecodesAsTheBrowserEncodes) {
  // Hex digits count in either case, so %3A and %3a are both ':'. In the rate, %61 is 6 * 16 + 1 =
  // 97, the letter a, which makes the value max, held as infinity.
  const QueryOptions q = takeQuery("at=06-21-2026%2009%3A30%3a00&fps=m%61x");
  ASSERT_EQ(q.faultLine, "");
  EXPECT_EQ(q.options.at->hour, 9);
  EXPECT_EQ(q.options.at->second, 0);
  EXPECT_TRUE(std::isinf(q.options.framesPerSecond));
  // A '%' that starts no escape stays itself, and shows in the fault line.
  EXPECT_EQ(takeQuery("frames=5%").faultLine,
            "pelmorin-chart: --frames: expected a whole number of 1 or more, as --frames=N, got "
            "'5%'");
}

TEST(QueryOptions, LastValueOfANameGivenTwiceCounts) {
  EXPECT_EQ(takeQuery("frames=5&frames=7").options.frames, 7);
  EXPECT_TRUE(takeQuery("mute&mute").options.mute);
}

TEST(QueryOptions, AFlagTakesNoValue) {
  EXPECT_EQ(takeQuery("at=06-21-2026&frozen=yes").faultLine,
            "pelmorin-chart: --frozen: takes no value, got '--frozen=yes'");
  // An '=' with nothing after it still counts as a value, unlike the bare name.
  EXPECT_EQ(takeQuery("mute=").faultLine, "pelmorin-chart: --mute: takes no value, got '--mute='");
}

TEST(QueryOptions, NamesThePageHasNoUseForAreIgnoredButListed) {
  const QueryOptions q = takeQuery("display=window&utm_source=x&frames=3&snapshot=a.png");
  EXPECT_EQ(q.faultLine, "");
  EXPECT_EQ(q.options.frames, 3);
  // Listed in the order of the query; the known name among them is still taken.
  EXPECT_EQ(q.ignored, (std::vector<std::string>{"display", "utm_source", "snapshot"}));
}

TEST(QueryOptions, AFaultLineHasNoControlCharacters) {
  // Decoded bytes that could break the line or reach a console as controls.
  const QueryOptions q = takeQuery("at=%1B%5B2J%0Anext%C3%A9");
  // The bytes 1B, C3 and A9 show as hex escapes and the line feed as \n, while %5B is a plain '['
  // and stays readable.
  EXPECT_EQ(q.faultLine,
            "pelmorin-chart: --at: expected a real local moment as \"MM-DD-YYYY HH:MM:SS.hh\" "
            "(time and hundredths optional), got '\\x1B[2J\\nnext\\xC3\\xA9'");
}

}  // namespace
}  // namespace pelmorin
