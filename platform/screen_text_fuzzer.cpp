// Any bytes printed at any place in any colour: the picture keeps to the 16
// colours and the cursor to the grid, whatever came before.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/screen.h"
#include "tests/support/fuzzed_values.h"

namespace pelmorin {
namespace {

void require(bool holds, const char* what, const Screen& screen) {
  if (holds) return;
  std::fprintf(stderr, "%s (cursor row %d, column %d, colour %d)\n", what, screen.cursorRow(),
               screen.cursorColumn(), screen.textColour());
  std::abort();
}

void checkInvariants(const Screen& screen) {
  // Eight pixels at a time, a high nibble anywhere means a colour above 15.
  const auto& pixels = screen.picture().pixels;
  for (std::size_t i = 0; i < pixels.size(); i += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, &pixels[i], sizeof eight);
    require((eight & 0xF0F0F0F0F0F0F0F0ULL) == 0, "a pixel is outside the 16 colours", screen);
  }
  require(screen.cursorRow() >= 1 && screen.cursorRow() <= textRows, "cursor row off the grid",
          screen);
  require(screen.cursorColumn() >= 1 && screen.cursorColumn() <= textColumns + 1,
          "cursor column off the grid", screen);
  require(screen.textColour() >= 0 && screen.textColour() <= 15,
          "text colour outside the 16 colours", screen);
}

}  // namespace
}  // namespace pelmorin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelmorin;
  FuzzedDataProvider input(data, size);
  // A fresh screen each time, so that a finding replays from its input alone.
  Screen screen;
  for (int op = 0; op < 256 && input.remaining_bytes() > 0; ++op) {
    switch (input.ConsumeIntegralInRange<int>(0, 6)) {
      case 0: screen.setTextColour(fuzzing::fuzzedColour(input)); break;
      case 1: {
        const float row = fuzzing::fuzzedFloat(input);
        screen.locateCursor(row, fuzzing::fuzzedFloat(input));
        break;
      }
      case 2: screen.printText(input.ConsumeRandomLengthString(200)); break;
      case 3: screen.printTextLine(input.ConsumeRandomLengthString(200)); break;
      case 4: screen.printNumber(fuzzing::fuzzedFloat(input)); break;
      case 5: screen.clearScreen(); break;
      default: screen.setGraphicsMode(); break;
    }
    checkInvariants(screen);
  }
  return 0;
}
