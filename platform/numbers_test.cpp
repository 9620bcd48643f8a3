/*
 * Pins down the number and text helpers that the rest of the program builds on: rounding, whole
 * division, number formatting and parsing, slicing and zero padding. The tables run through EXPECT
 * checks, so one failing row does not hide the rows after it, and the streamed input says which
 * row it was.
 */
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pelmorin {
namespace {

// A half goes to the even side, so 2.5 gives 2 but 3.5 gives 4; rounding halves away from zero
// would fail on 2.5, -2.5 and 0.5.
TEST(RoundWhole, HalvesGoToTheEvenNeighbour) {
  // clang-format off
  const struct {
    long double in;
    std::int32_t out;
  } cases[] = {{2.5L, 2},   {3.5L, 4},   {-2.5L, -2}, {-3.5L, -4}, {0.5L, 0},
               {1.5L, 2},   {2.49L, 2},  {2.51L, 3},  {-0.4L, 0},  {81.666664L, 82},
               {107.47L, 107}, {139.17L, 139}, {60.83L, 61}};
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(roundWhole(c.in), c.out) << double(c.in);
}

TEST(RoundWhole, OutOfRangeSaturatesAndNanIsZero) {
  EXPECT_EQ(roundWhole(1e30L), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(roundWhole(-1e30L), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(roundWhole(std::numeric_limits<long double>::infinity()),
            std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(roundWhole(std::nanl("")), 0);
}

TEST(WholeQuotient, TruncatesTowardZero) {
  EXPECT_EQ(wholeQuotient(-7, 2), -3);
  EXPECT_EQ(wholeQuotient(7, 2), 3);
  EXPECT_EQ(wholeQuotient(7, -2), -3);
  EXPECT_EQ(wholeQuotient(360, 10), 36);
  EXPECT_EQ(wholeQuotient(359, 10), 35);
  EXPECT_EQ(wholeQuotient(5, 0), 0);
  // The true quotient, 2147483648, is one more than an int32 holds, so the result is held at the
  // maximum.
  EXPECT_EQ(wholeQuotient(std::numeric_limits<std::int32_t>::min(), -1),
            std::numeric_limits<std::int32_t>::max());
}

// A number that is not negative gets a space where the minus would stand, and negative zero counts
// as zero. Seven digits still print plainly; 1e7 needs eight and turns to exponent form.
TEST(FormatNumber, SignPositionThenDigits) {
  // clang-format off
  const struct {
    float in;
    const char* out;
  } cases[] = {{360, " 360"}, {-79, "-79"},     {0, " 0"},      {-0.0f, " 0"},
               {5, " 5"},     {9999999, " 9999999"}, {-1, "-1"},
               {3.1416f, " 3.1416"}, {0.5f, " 0.5"}, {1e7f, " 1E+07"}};
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(formatNumber(c.in), c.out) << c.in;
}

TEST(ParseNumber, ReadsTheNumberAtTheStart) {
  // clang-format off
  const struct {
    const char* in;
    float out;
  } cases[] = {{"03", 3},   {"12", 12},  {"2024", 2024}, {" 7", 7},
               {"-5", -5},  {"1.5x", 1.5f}, {"", 0},     {"ab", 0},
               {"08-", 8}};
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(parseNumber(c.in), c.out) << c.in;
}

TEST(TextSlices, CutWithinTheText) {
  EXPECT_EQ(leftText("12-25-2026", 5), "12-25");
  EXPECT_EQ(rightText("12-25-2026", 4), "2026");
  EXPECT_EQ(rightText("12-25", 2), "25");
  EXPECT_EQ(leftText("ab", 5), "ab");
  EXPECT_EQ(rightText("ab", 5), "ab");
  // Positions count from 1, so starting at 2 drops the sign space of a formatted number.
  EXPECT_EQ(midText(" 360", 2), "360");
  EXPECT_EQ(midText("ab", 3), "");
  EXPECT_EQ(leftText("ab", -1), "");
}

TEST(ZeroPadded, KeepsTheLastDigits) {
  EXPECT_EQ(zeroPadded(7, 2), "07");
  EXPECT_EQ(zeroPadded(23, 2), "23");
  EXPECT_EQ(zeroPadded(0, 2), "00");
  EXPECT_EQ(zeroPadded(5, 3), "005");
  EXPECT_EQ(zeroPadded(40, 3), "040");
  EXPECT_EQ(zeroPadded(360, 3), "360");
}

}  // namespace
}  // namespace pelmorin
