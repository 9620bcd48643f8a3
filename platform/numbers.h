// Number and text operations shared by every part of the chart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// NaN and infinity are values the chart meets and must keep, and its rounding
// must be the one written; fast maths would silently change both.
#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error \
    "pelmorin chart needs exact IEEE arithmetic: build it without -ffast-math or -ffinite-math-only"
#endif

namespace pelmorin {

// Every expression of the chart is evaluated in Real and rounded to float
// where its result is stored, and every stored value must be the one a 64-bit
// mantissa gives. double stores those same floats from every input the chart
// can reach: a proof compares a double build with a long double one over the
// whole reachable state (tests/web/frame_proof.cpp). The build takes double
// where that proof holds for its target, and defines PELMORIN_REAL_LONG_DOUBLE
// where it keeps the reference type (cmake/real_type.cmake).
#if defined(PELMORIN_REAL_LONG_DOUBLE)
using Real = long double;
#else
using Real = double;
#endif

// INT: the largest whole number not greater than x.
Real floorToWhole(Real x);

// The value as an int when it is a whole number from low to high: drawing
// that knows its places are whole then skips the rounding of each.
std::optional<int> wholeWithin(float value, int low, int high);

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
// Values beyond the 32-bit range saturate; NaN gives 0.
std::int32_t roundWhole(Real x);

// a / b truncated toward zero. Division by zero gives 0, and the one
// quotient that overflows (INT32_MIN / -1) saturates.
std::int32_t wholeQuotient(std::int32_t a, std::int32_t b);

// A sign position (blank or '-') followed by the digits; whole numbers of up
// to seven digits have no decimal point and no leading zeros (360 -> " 360").
std::string formatNumber(float value);

// The value of the decimal number at the start of the text ("03" -> 3);
// leading blanks are skipped, and text that starts with no number gives 0.
float parseNumber(std::string_view text);

// Leftmost / rightmost n characters, or the whole text when it is shorter.
std::string leftText(std::string_view text, long n);
std::string rightText(std::string_view text, long n);
// The characters from position p (counted from 1) to the end.
std::string midText(std::string_view text, long p);

// formatNumber without its sign position, left-padded with zeros and cut to
// its last `width` characters: (7, 2) -> "07", (5, 3) -> "005".
std::string zeroPadded(float value, int width);

}  // namespace pelmorin
