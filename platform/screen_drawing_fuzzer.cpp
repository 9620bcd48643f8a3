// Lines, points and circles at any coordinates in any colour, NaN, infinite,
// huge and denormal ones included: the picture keeps to the 16 colours, a
// figure is the same set of pixels in every colour (so black erases it), and
// no call takes long, however far off the screen its figure reaches.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/fuzzed_values.h"
#include "platform/screen.h"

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
  std::fprintf(stderr, "%s: kind %d (%a, %a, %a, %a) colour %d\n", what, f.kind, f.a, f.b, f.c,
               f.d, f.colour);
  std::abort();
}

void draw(Screen& screen, const Figure& f, int colour) {
  const auto start = std::chrono::steady_clock::now();
  switch (f.kind) {
    case 0:
      screen.drawLine(f.a, f.b, f.c, f.d, colour);
      break;
    case 1:
      screen.plotPoint(f.a, f.b, colour);
      break;
    default:
      screen.drawCircle(f.a, f.b, f.c, colour);
      break;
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

bool onlyColours(const Picture& picture, int first, int second) {
  return everyPixel(picture, [&](std::uint8_t p) { return p == first || p == second; });
}

}  // namespace
}  // namespace pelmorin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelmorin;
  FuzzedDataProvider input(data, size);
  Screen together;  // every figure on one screen, over each other
  for (int n = 0; n < 16 && input.remaining_bytes() > 0; ++n) {
    Figure f{};
    f.kind = input.ConsumeIntegralInRange<int>(0, 2);
    f.a = fuzzing::fuzzedFloat(input);
    f.b = fuzzing::fuzzedFloat(input);
    if (f.kind != 1) f.c = fuzzing::fuzzedFloat(input);
    if (f.kind == 0) f.d = fuzzing::fuzzedFloat(input);
    f.colour = fuzzing::fuzzedColour(input);

    Screen alone;
    draw(alone, f, f.colour);
    // A colour outside the 16 draws nothing at all.
    const int ink = f.colour >= 0 && f.colour <= 15 ? f.colour : 0;
    if (!onlyColours(alone.picture(), 0, ink)) fail("a pixel in another colour", f);
    draw(alone, f, 0);
    if (!onlyColours(alone.picture(), 0, 0)) fail("drawing again in black left pixels lit", f);

    draw(together, f, f.colour);
    if (!everyPixel(together.picture(), [](std::uint8_t p) { return p <= 15; }))
      fail("a pixel outside the 16 colours", f);
  }
  return 0;
}
