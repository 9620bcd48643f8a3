#include "present/terminal/colours.h"

#include <array>
#include <cstring>

#include "platform/picture.h"

namespace pelmorin {
namespace {

// Ours run blue-green-red in bits 0-2, ANSI's red-green-blue.
constexpr std::array<int, 16> ansiOf = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

std::string parameters(int colour, ColourDepth depth, int normalBase, int brightBase,
                       const char* rgbLead) {
  if (depth == ColourDepth::trueColour) {
    const std::uint32_t rgb = paletteRgb[colour & 15];
    return std::string(rgbLead) + std::to_string((rgb >> 16) & 0xff) + ';' +
           std::to_string((rgb >> 8) & 0xff) + ';' + std::to_string(rgb & 0xff);
  }
  const int ansi = ansiColour(colour);
  return std::to_string(ansi < 8 ? normalBase + ansi : brightBase + ansi - 8);
}

}  // namespace

ColourDepth colourDepthFrom(const char* colorterm) {
  if (colorterm != nullptr &&
      (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
    return ColourDepth::trueColour;
  return ColourDepth::ansi16;
}

bool noColourFrom(const char* noColor) { return noColor != nullptr && noColor[0] != '\0'; }

int ansiColour(int colour) { return ansiOf[colour & 15]; }

std::string foregroundParameters(int colour, ColourDepth depth) {
  return parameters(colour, depth, 30, 90, "38;2;");
}

std::string backgroundParameters(int colour, ColourDepth depth) {
  return parameters(colour, depth, 40, 100, "48;2;");
}

}  // namespace pelmorin
