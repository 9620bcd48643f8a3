/*
 * Converts numbers to whole values and text, and text back to numbers, with a defined result for
 * awkward input such as NaN, a zero divisor or an empty string. The text helpers build on each
 * other: zeroPadded takes formatNumber's output, drops the sign position with midText and trims
 * with rightText.
 */
#include "platform/numbers.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace pelmorin {

Real floorToWhole(Real x) { return std::floor(x); }

std::optional<int> wholeWithin(float value, int low, int high) {
  // Negated so that NaN, which fails both comparisons, is turned away before the cast.
  if (!(value >= static_cast<float>(low) && value <= static_cast<float>(high))) return std::nullopt;
  const int whole = static_cast<int>(value);
  if (static_cast<float>(whole) != value) return std::nullopt;
  return whole;
}

std::int32_t roundWhole(Real x) {
  if (std::isnan(x)) return 0;
  constexpr auto lo = std::numeric_limits<std::int32_t>::min();
  constexpr auto hi = std::numeric_limits<std::int32_t>::max();
  // Saturating comes before the conversion, which is undefined for values that do not fit: 3e9
  // returns 2147483647.
  if (x <= static_cast<Real>(lo)) return lo;
  if (x >= static_cast<Real>(hi)) return hi;
  // The default rounding mode rounds halves to even; nothing here changes it.
  return static_cast<std::int32_t>(std::nearbyint(x));
}

std::int32_t wholeQuotient(std::int32_t a, std::int32_t b) {
  if (b == 0) return 0;
  if (a == std::numeric_limits<std::int32_t>::min() && b == -1)
    return std::numeric_limits<std::int32_t>::max();
  return a / b;  // C++ division truncates toward zero
}

std::string formatNumber(float value) {
  // Every float is exact as a double, and so is its magnitude and its floor.
  const double v = value;
  // Negative zero takes the blank, so it prints as " 0".
  std::string sign = std::signbit(value) && v != 0 ? "-" : " ";
  const double magnitude = std::fabs(v);
  if (std::isnan(v)) return " NaN";
  if (std::isinf(v)) return sign + "INF";
  char digits[64];
  if (magnitude == std::floor(magnitude) && magnitude < 1e7) {
    // Whole numbers are printed in every frame: spell them out directly.
    auto whole = static_cast<long>(magnitude);
    char* end = digits + sizeof digits;
    char* first = end;
    // Digits are filled in from the back: 360 stores 0, 6, then 3. Testing at the end lets zero
    // still produce one digit.
    do {
      *--first = static_cast<char>('0' + whole % 10);
      whole /= 10;
    } while (whole > 0);
    return sign.append(first, end);
  } else {
    // Seven significant digits, as much as a single-precision value carries.
    std::snprintf(digits, sizeof digits, "%.7G", magnitude);
  }
  return sign + digits;
}

// Reading stops at the first character that does not fit, and exponents are not understood:
// "12.5kg" gives 12.5 and "1E3" gives 1.
float parseNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  Real value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10 + (text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    // The weight of the next decimal place: a tenth, then a hundredth, and so on.
    Real scale = Real(1) / 10;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      value += (text[i] - '0') * scale;
      scale /= 10;
    }
  }
  return static_cast<float>(negative ? -value : value);
}

std::string leftText(std::string_view text, long n) {
  if (n <= 0) return {};
  return std::string(text.substr(0, static_cast<std::size_t>(n)));
}

std::string rightText(std::string_view text, long n) {
  if (n <= 0) return {};
  // Keeps the subtraction below from wrapping round when n exceeds the length.
  if (static_cast<std::size_t>(n) >= text.size()) return std::string(text);
  return std::string(text.substr(text.size() - static_cast<std::size_t>(n)));
}

std::string midText(std::string_view text, long p) {
  if (p < 1) p = 1;
  if (static_cast<std::size_t>(p) > text.size()) return {};
  return std::string(text.substr(static_cast<std::size_t>(p - 1)));
}

std::string zeroPadded(float value, int width) {
  // With (5, 3), "000" and "5" join to "0005", whose last three characters are "005". A longer
  // number loses its front: (123, 2) gives "23". The sign is dropped, so -5 pads like 5.
  const std::string zeros(static_cast<std::size_t>(width > 0 ? width : 0), '0');
  return rightText(zeros + midText(formatNumber(value), 2), width);
}

}  // namespace pelmorin
