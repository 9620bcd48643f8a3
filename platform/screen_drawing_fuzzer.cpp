// Lines, points and circles at any coordinates in any colour, NaN, infinite,
// huge and denormal ones included: the picture keeps to the 16 colours, a
// figure is the same set of pixels in every colour (so black erases it), no
// call takes long however far off the screen its figure reaches, and the
// level-line refill shortcut gives the same picture as filling in full,
// whatever figures and text came between.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/screen.h"
#include "tests/support/fuzzed_values.h"

namespace pelmorin {
namespace {

struct Figure {
  int kind;  // 0 line, 1 point, 2 circle
  float a, b, c, d;
  int colour;
};

// The chart's drawing takes microseconds; this leaves room for a busy machine.
constexpr auto slowestCall = std::chrono::milliseconds(200);

[[noreturn]] void fail(const char* what, const Figure& f) {
  std::fprintf(stderr, "%s: kind %d (%a, %a, %a, %a) colour %d\n", what, f.kind, f.a, f.b, f.c, f.d,
               f.colour);
  std::abort();
}

// Half the figures are wild; the others lie on or about the screen in one of
// the 16 colours, so that they meet each other and the text.
Figure readFigure(FuzzedDataProvider& input) {
  Figure f{};
  f.kind = input.ConsumeIntegralInRange<int>(0, 2);
  const bool wild = input.ConsumeBool();
  const auto coordinate = [&](int low, int high) {
    if (wild) return fuzzing::fuzzedFloat(input);
    return static_cast<float>(input.ConsumeIntegralInRange<int>(low, high));
  };
  f.a = coordinate(-16, screenWidth + 15);
  f.b = coordinate(-16, screenHeight + 15);
  if (f.kind == 2) f.c = coordinate(0, 40);
  if (f.kind == 0) {
    f.c = coordinate(-16, screenWidth + 15);
    f.d = coordinate(-16, screenHeight + 15);
    // Mostly level or upright, as the chart draws them: those are filled
    // directly rather than walked, and level ones may be refilled by shortcut.
    switch (input.ConsumeIntegralInRange<int>(0, 2)) {
      case 0: f.d = f.b; break;
      case 1: f.c = f.a; break;
      default: break;
    }
  }
  f.colour = wild ? fuzzing::fuzzedColour(input) : input.ConsumeIntegralInRange<int>(0, 15);
  return f;
}

void draw(Screen& screen, const Figure& f, int colour) {
  const auto start = std::chrono::steady_clock::now();
  switch (f.kind) {
    case 0: screen.drawLine(f.a, f.b, f.c, f.d, colour); break;
    case 1: screen.plotPoint(f.a, f.b, colour); break;
    default: screen.drawCircle(f.a, f.b, f.c, colour); break;
  }
  if (std::chrono::steady_clock::now() - start > slowestCall) fail("a call took too long", f);
}

// Eight pixels at a time: the picture is mostly black, and a byte-wise scan of
// all of it after every figure would leave the fuzzer little time to fuzz.
template <typename Check>
bool everyPixel(const Picture& picture, Check check) {
  for (std::size_t i = 0; i < picture.pixels.size(); i += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, &picture.pixels[i], sizeof eight);
    if (eight == 0) continue;
    for (std::size_t k = i; k < i + 8; ++k)
      if (!check(picture.pixels[k])) return false;
  }
  return check(0);
}

void checkAlone(const Figure& f) {
  Screen alone;
  draw(alone, f, f.colour);
  // A colour outside the 16 draws nothing at all.
  const int ink = f.colour >= 0 && f.colour <= 15 ? f.colour : 0;
  if (!everyPixel(alone.picture(), [&](std::uint8_t p) { return p == 0 || p == ink; }))
    fail("a pixel in another colour", f);
  draw(alone, f, 0);
  if (!everyPixel(alone.picture(), [](std::uint8_t p) { return p == 0; }))
    fail("drawing again in black left pixels lit", f);
}

// Mostly the latest figure, which is the one the screen may keep a shortcut for.
const Figure& pickDrawn(FuzzedDataProvider& input, const std::vector<Figure>& drawn) {
  if (input.ConsumeBool()) return drawn.back();
  return drawn[input.ConsumeIntegralInRange<std::size_t>(0, drawn.size() - 1)];
}

// Text between the figures, often right over one of them or on the bottom
// rows, where a new line scrolls: it overwrites and moves level lines too.
void printSomething(FuzzedDataProvider& input, const std::vector<Figure>& drawn, Screen& a,
                    Screen& b) {
  float row = static_cast<float>(input.ConsumeIntegralInRange<int>(1, textRows));
  float column = static_cast<float>(input.ConsumeIntegralInRange<int>(1, textColumns));
  switch (input.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
      if (drawn.empty()) break;
      {
        const Figure& over = pickDrawn(input, drawn);
        row = std::floor(over.b / cellSize) + 1;  // off the grid leaves the cursor be
        column = std::floor(over.a / cellSize) + 1 - input.ConsumeIntegralInRange<int>(0, 3);
      }
      break;
    case 1:
      row = static_cast<float>(input.ConsumeIntegralInRange<int>(textRows - 1, textRows));
      break;
    default: break;
  }
  const int colour = fuzzing::fuzzedColour(input);
  const bool wholeLine = input.ConsumeBool();
  const std::string text = input.ConsumeRandomLengthString(100);
  for (Screen* screen : {&a, &b}) {
    screen->locateCursor(row, column);
    screen->setTextColour(colour);
    if (wholeLine) screen->printTextLine(text);
    else screen->printText(text);
  }
}

}  // namespace
}  // namespace pelmorin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelmorin;
  FuzzedDataProvider input(data, size);
  Screen together;  // every figure on one screen, over each other
  Screen plain;     // the same, with each level line filled in full
  plain.useFilledSpanShortcut(false);
  std::vector<Figure> drawn;
  for (int n = 0; n < 32 && input.remaining_bytes() > 0; ++n) {
    Figure f{};
    const int op = input.ConsumeIntegralInRange<int>(0, 8);
    if (op <= 3 || drawn.empty()) {
      f = readFigure(input);
      checkAlone(f);
      drawn.push_back(f);
    } else if (op <= 5) {
      // The same figure again, the way the chart redraws its baseline.
      f = pickDrawn(input, drawn);
      if (op == 5) f.colour = fuzzing::fuzzedColour(input);
    } else {
      if (op <= 7) printSomething(input, drawn, together, plain);
      else
        for (Screen* screen : {&together, &plain}) screen->clearScreen();
      if (!(together.picture() == plain.picture())) fail("text or clearing differed", f);
      // Then, as the chart does, the latest figure again over what came.
      if (drawn.empty() || !input.ConsumeBool()) continue;
      f = drawn.back();
    }
    draw(together, f, f.colour);
    draw(plain, f, f.colour);
    if (!everyPixel(together.picture(), [](std::uint8_t p) { return p <= 15; }))
      fail("a pixel outside the 16 colours", f);
    if (!(together.picture() == plain.picture()))
      fail("the level-line shortcut gave another picture than a full fill", f);
  }
  return 0;
}
