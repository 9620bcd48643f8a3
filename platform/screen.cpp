#include "platform/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/font.h"
#include "platform/numbers.h"

namespace pelmorin {
namespace {

// Far-off coordinates are held to this bound so that the integer arithmetic
// below cannot overflow; anything beyond it is off the screen either way.
constexpr double coordinateBound = 1LL << 40;
// Larger circles than this draw nothing: the chart's own are at most 13.
constexpr long long largestRadius = 1LL << 16;

std::optional<long long> toPixel(float value) {
  // Every float is exact as a double, and llrint rounds halves to even in
  // the default rounding mode, which nothing here changes. (Built without
  // errno for maths, it is a single instruction; this runs ~1,000 times a
  // frame, nearly always with a value on or near the screen: one test for
  // those.)
  if (std::fabs(value) <= static_cast<float>(coordinateBound)) return std::llrint(value);
  if (!std::isfinite(value)) return std::nullopt;
  return std::llrint(std::clamp<double>(value, -coordinateBound, coordinateBound));
}

// The vertical distance of a circle for a horizontal one: the screen's pixels
// are 2.4 times as tall as wide, 107/256 of a pixel row per column.
long long squashed(long long t) { return (107 * t + 128) / 256; }

bool validColour(int colour) { return colour >= 0 && colour <= 15; }

// A glyph row's eight pixels as eight bytes of 0xFF or 0, leftmost first in
// memory, so a character row is painted by one store.
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "a mixed-endian machine needs its own byte places");
constexpr int bytePlace(int x) { return std::endian::native == std::endian::little ? x : 7 - x; }

constexpr std::array<std::uint64_t, 256> makeRowMasks() {
  std::array<std::uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits)
    for (int x = 0; x < 8; ++x)
      if (bits & (0x80 >> x))
        masks[static_cast<std::size_t>(bits)] |= 0xFFULL << (8 * bytePlace(x));
  return masks;
}
constexpr std::array<std::uint64_t, 256> rowMasks = makeRowMasks();

std::uint64_t glyphRowMask(std::uint8_t bits) { return rowMasks[bits]; }

}  // namespace

// Callers test log_ first, so that an unlogged call builds no argument list.
void Screen::record(ScreenOp op, std::initializer_list<float> args, std::string_view text) {
  log_->push_back({op, std::vector<float>(args), std::string(text)});
}

void Screen::clearScreen() {
  span_.row = -1;
  picture_.pixels.fill(0);
  row_ = 1;
  column_ = 1;
}

void Screen::setGraphicsMode() {
  span_.row = -1;
  picture_.pixels.fill(0);
  colour_ = 15;
  row_ = 1;
  column_ = 1;
}

void Screen::setTextColour(int colour) {
  if (log_ != nullptr) recordValues(ScreenOp::colour, colour);
  if (validColour(colour)) colour_ = colour;
}

void Screen::locateCursor(float row, float column) {
  if (log_ != nullptr) recordValues(ScreenOp::locate, row, column);
  const int r = roundWhole(row);
  const int c = roundWhole(column);
  // A place off the grid leaves the cursor where it was.
  if (r < 1 || r > textRows || c < 1 || c > textColumns) return;
  row_ = r;
  column_ = c;
}

void Screen::printText(std::string_view text) {
  if (log_ != nullptr) record(ScreenOp::text, {}, text);
  printItem(text);
}

void Screen::printTextLine(std::string_view text) {
  if (log_ != nullptr) record(ScreenOp::textLine, {}, text);
  printItem(text);
  newLine();
}

void Screen::printNumber(float value) {
  if (log_ != nullptr) recordValues(ScreenOp::number, value);
  printItem(formatNumber(value) + " ");
}

void Screen::printItem(std::string_view text) {
  // An item that does not fit behind the cursor starts on a new line.
  if (column_ > 1 && static_cast<long long>(text.size()) > 81 - column_) newLine();
  for (const char ch : text) printCharacter(static_cast<unsigned char>(ch));
}

void Screen::printCharacter(unsigned char code) {
  if (column_ > textColumns) newLine();
  const Glyph& glyph = glyphFor(code);
  const int left = (column_ - 1) * cellSize;
  const int top = (row_ - 1) * cellSize;
  if (span_.row >= top && span_.row < top + cellSize && left <= span_.last &&
      left + cellSize > span_.first)
    span_.row = -1;
  const std::uint64_t ink = 0x0101010101010101ULL * static_cast<std::uint8_t>(colour_);
  for (int y = 0; y < cellSize; ++y) {
    const std::uint64_t row = glyphRowMask(glyph[y]) & ink;
    std::memcpy(&picture_.at(left, top + y), &row, sizeof row);
  }
  ++column_;
}

void Screen::newLine() {
  column_ = 1;
  if (row_ < textRows - 1) {
    ++row_;
    return;
  }
  // Rows 1-24 scroll up as a block; row 25 stays where it is.
  span_.row = -1;
  constexpr int areaRows = (textRows - 1) * cellSize;
  std::memmove(&picture_.pixels[0], &picture_.pixels[cellSize * screenWidth],
               static_cast<std::size_t>(areaRows - cellSize) * screenWidth);
  std::memset(&picture_.pixels[(areaRows - cellSize) * screenWidth], 0,
              static_cast<std::size_t>(cellSize) * screenWidth);
  row_ = textRows - 1;
}

void Screen::noteWrite(long long x, long long y, int colour) {
  if (y != span_.row || x < span_.first || x > span_.last || colour == span_.colour) return;
  if (span_.changedCount == static_cast<int>(span_.changed.size())) {
    span_.row = -1;  // too many to mend: the next fill is a full one
    return;
  }
  span_.changed[static_cast<std::size_t>(span_.changedCount++)] = static_cast<short>(x);
}

void Screen::fillLevelLine(int row, int first, int last, int colour) {
  const auto ink = static_cast<std::uint8_t>(colour);
  if (shortcut_ && row == span_.row && first == span_.first && last == span_.last &&
      colour == span_.colour) {
    for (int i = 0; i < span_.changedCount; ++i)
      picture_.at(span_.changed[static_cast<std::size_t>(i)], row) = ink;
    span_.changedCount = 0;
    return;
  }
  std::memset(&picture_.at(first, row), ink, static_cast<std::size_t>(last - first + 1));
  span_ = {row, first, last, colour, 0, {}};
}

void Screen::paintPixel(long long x, long long y, int colour) {
  if (x < 0 || x >= screenWidth || y < 0 || y >= screenHeight) return;
  noteWrite(x, y, colour);
  picture_.at(static_cast<int>(x), static_cast<int>(y)) = static_cast<std::uint8_t>(colour);
}

void Screen::plotPoint(float x, float y, int colour) {
  if (log_ != nullptr) recordValues(ScreenOp::point, x, y, colour);
  const auto px = toPixel(x), py = toPixel(y);
  if (!px || !py || !validColour(colour)) return;
  paintPixel(*px, *py, colour);
}

void Screen::drawLine(float x1, float y1, float x2, float y2, int colour) {
  if (log_ != nullptr) recordValues(ScreenOp::line, x1, y1, x2, y2, colour);
  const auto ax = toPixel(x1), ay = toPixel(y1), bx = toPixel(x2), by = toPixel(y2);
  if (!ax || !ay || !bx || !by || !validColour(colour)) return;
  // The chart draws only level and upright lines: those are filled directly.
  if (*ay == *by) drawLevelLine(*ay, *ax, *bx, colour);
  else if (*ax == *bx) drawUprightLine(*ax, *ay, *by, colour);
  else drawSlantedLine(*ax, *ay, *bx, *by, colour);
}

void Screen::drawWholeLine(int x1, int y1, int x2, int y2, int colour) {
  if (log_ != nullptr)
    recordValues(ScreenOp::line, static_cast<float>(x1), static_cast<float>(y1),
                 static_cast<float>(x2), static_cast<float>(y2), static_cast<float>(colour));
  if (!validColour(colour)) return;
  if (y1 == y2) drawLevelLine(y1, x1, x2, colour);
  else if (x1 == x2) drawUprightLine(x1, y1, y2, colour);
  else drawSlantedLine(x1, y1, x2, y2, colour);
}

void Screen::drawLevelLine(long long row, long long x1, long long x2, int colour) {
  if (row < 0 || row >= screenHeight) return;
  const long long first = std::max<long long>(std::min(x1, x2), 0);
  const long long last = std::min<long long>(std::max(x1, x2), screenWidth - 1);
  if (first <= last)
    fillLevelLine(static_cast<int>(row), static_cast<int>(first), static_cast<int>(last), colour);
}

void Screen::drawUprightLine(long long column, long long y1, long long y2, int colour) {
  if (column < 0 || column >= screenWidth) return;
  const long long first = std::max<long long>(std::min(y1, y2), 0);
  const long long last = std::min<long long>(std::max(y1, y2), screenHeight - 1);
  if (span_.row >= first && span_.row <= last) noteWrite(column, span_.row, colour);
  if (first > last) return;
  // Down the column a row's width at a time: the ribbon's 202 columns a frame.
  std::uint8_t* pixel = &picture_.at(static_cast<int>(column), static_cast<int>(first));
#pragma GCC unroll 4
  for (long long n = last - first; n >= 0; --n, pixel += screenWidth)
    *pixel = static_cast<std::uint8_t>(colour);
}

// Walks the longer axis over the part that lies on the screen only, so that
// a line thousands of pixels long costs no more than one across the screen.
// The chart draws no slanted line, so no proof covers one: the reference
// type places their pixels whatever type Real is.
void Screen::drawSlantedLine(long long ax, long long ay, long long bx, long long by, int colour) {
  const long long dx = bx - ax, dy = by - ay;
  if (std::llabs(dx) >= std::llabs(dy)) {
    const long long first = std::max<long long>(std::min(ax, bx), 0);
    const long long last = std::min<long long>(std::max(ax, bx), screenWidth - 1);
    for (long long x = first; x <= last; ++x) {
      const long double y = ay + static_cast<long double>(x - ax) * dy / dx;
      paintPixel(x, static_cast<long long>(std::nearbyint(y)), colour);
    }
  } else {
    const long long first = std::max<long long>(std::min(ay, by), 0);
    const long long last = std::min<long long>(std::max(ay, by), screenHeight - 1);
    for (long long y = first; y <= last; ++y) {
      const long double x = ax + static_cast<long double>(y - ay) * dx / dy;
      paintPixel(static_cast<long long>(std::nearbyint(x)), y, colour);
    }
  }
}

void Screen::drawCircle(float x, float y, float radius, int colour) {
  if (log_ != nullptr) recordValues(ScreenOp::circle, x, y, radius, colour);
  const auto cx = toPixel(x), cy = toPixel(y), r = toPixel(radius);
  if (!cx || !cy || !r || !validColour(colour)) return;
  if (*r < 0 || *r > largestRadius) return;
  // Wholly off the screen: nothing to paint.
  if (*cx + *r < 0 || *cx - *r >= screenWidth || *cy + squashed(*r) < 0 ||
      *cy - squashed(*r) >= screenHeight)
    return;
  long long u = 0, v = *r, d = 1 - *r;
  for (;;) {
    const long long su = squashed(u), sv = squashed(v);
    paintPixel(*cx + u, *cy + sv, colour);
    paintPixel(*cx - u, *cy + sv, colour);
    paintPixel(*cx + u, *cy - sv, colour);
    paintPixel(*cx - u, *cy - sv, colour);
    paintPixel(*cx + v, *cy + su, colour);
    paintPixel(*cx - v, *cy + su, colour);
    paintPixel(*cx + v, *cy - su, colour);
    paintPixel(*cx - v, *cy - su, colour);
    if (u >= v) break;
    if (d >= 0) {
      d += 2 - 2 * v;
      --v;
    }
    d += 2 * u + 3;
    ++u;
  }
}

}  // namespace pelmorin
