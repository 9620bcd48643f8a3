#include "present/terminal/colours.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace pelmorin {
namespace {

struct AnsiCase {
  int colour;
  const char* foreground;
  const char* background;
};

void PrintTo(const AnsiCase& c, std::ostream* out) { *out << "colour " << c.colour; }

class AnsiColours : public ::testing::TestWithParam<AnsiCase> {};

// Ours count blue as 1 and red as 4, ANSI the other way round; the bright
// half goes to the 90s and 100s.
TEST_P(AnsiColours, MapsToTheAnsiColourOfTheSameLook) {
  const AnsiCase c = GetParam();
  EXPECT_EQ(foregroundParameters(c.colour, ColourDepth::ansi16), c.foreground);
  EXPECT_EQ(backgroundParameters(c.colour, ColourDepth::ansi16), c.background);
}

INSTANTIATE_TEST_SUITE_P(Palette, AnsiColours,
                         // clang-format off
    ::testing::Values(AnsiCase{0, "30", "40"},    // black
                      AnsiCase{1, "34", "44"},    // blue
                      AnsiCase{2, "32", "42"},    // green
                      AnsiCase{3, "36", "46"},    // cyan
                      AnsiCase{4, "31", "41"},    // red
                      AnsiCase{5, "35", "45"},    // magenta
                      AnsiCase{6, "33", "43"},    // brown
                      AnsiCase{7, "37", "47"},    // light grey
                      AnsiCase{8, "90", "100"},   // dark grey
                      AnsiCase{9, "94", "104"},   // light blue
                      AnsiCase{10, "92", "102"},  // light green
                      AnsiCase{11, "96", "106"},  // light cyan
                      AnsiCase{12, "91", "101"},  // light red
                      AnsiCase{13, "95", "105"},  // light magenta
                      AnsiCase{14, "93", "103"},  // yellow
                      AnsiCase{15, "97", "107"}),  // white
                                                                        // clang-format on
                         [](const auto& test) {
                           return "colour" + std::to_string(test.param.colour);
                         });

TEST(TrueColour, GivesThePaletteValuesExactly) {
  EXPECT_EQ(foregroundParameters(6, ColourDepth::trueColour), "38;2;170;85;0");
  EXPECT_EQ(backgroundParameters(9, ColourDepth::trueColour), "48;2;85;85;255");
  EXPECT_EQ(foregroundParameters(0, ColourDepth::trueColour), "38;2;0;0;0");
  EXPECT_EQ(backgroundParameters(15, ColourDepth::trueColour), "48;2;255;255;255");
}

// Entries 16-255 are fixed where themes change the first 16, so blue and
// light blue stay apart however close a theme brings ANSI 4 and 12.
TEST(Palette256, GivesTheNearestFixedEntry) {
  EXPECT_EQ(foregroundParameters(1, ColourDepth::palette256), "38;5;19");    // 0000af
  EXPECT_EQ(foregroundParameters(9, ColourDepth::palette256), "38;5;63");    // 5f5fff
  EXPECT_EQ(backgroundParameters(0, ColourDepth::palette256), "48;5;16");    // 000000
  EXPECT_EQ(foregroundParameters(15, ColourDepth::palette256), "38;5;231");  // ffffff
  EXPECT_EQ(foregroundParameters(7, ColourDepth::palette256), "38;5;248");   // a8a8a8, a grey
  for (int a = 0; a < 16; ++a)
    for (int b = a + 1; b < 16; ++b) EXPECT_NE(paletteEntry(a), paletteEntry(b)) << a << " " << b;
}

// In 8 colours a bright one is its darker self, and dark grey light grey,
// so that nothing lit turns black.
TEST(Ansi8, KeepsTheFirstEightAndNothingLitBlack) {
  EXPECT_EQ(foregroundParameters(4, ColourDepth::ansi8), "31");   // red
  EXPECT_EQ(foregroundParameters(12, ColourDepth::ansi8), "31");  // light red
  EXPECT_EQ(backgroundParameters(9, ColourDepth::ansi8), "44");   // light blue
  EXPECT_EQ(foregroundParameters(8, ColourDepth::ansi8), "37");   // dark grey
  EXPECT_EQ(foregroundParameters(15, ColourDepth::ansi8), "37");
  EXPECT_EQ(backgroundParameters(0, ColourDepth::ansi8), "40");
  for (int colour = 1; colour < 16; ++colour) EXPECT_NE(ansi8Colour(colour), 0) << colour;
  EXPECT_EQ(foregroundParameters(12, ColourDepth::none), "");
}

TEST(ColourEnvironment, ColortermAndNoColorAreReadAsDocumented) {
  EXPECT_EQ(colourDepthFrom("truecolor"), ColourDepth::trueColour);
  EXPECT_EQ(colourDepthFrom("24bit"), ColourDepth::trueColour);
  EXPECT_EQ(colourDepthFrom("256color"), ColourDepth::ansi16);
  EXPECT_EQ(colourDepthFrom(""), ColourDepth::ansi16);
  EXPECT_EQ(colourDepthFrom(nullptr), ColourDepth::ansi16);

  EXPECT_TRUE(noColourFrom("1"));
  EXPECT_TRUE(noColourFrom("0"));  // any value at all
  EXPECT_FALSE(noColourFrom(""));
  EXPECT_FALSE(noColourFrom(nullptr));
}

}  // namespace
}  // namespace pelmorin
