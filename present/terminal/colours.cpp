/*
 * Turns one of the chart's 16 colour numbers into the SGR parameters that a terminal understands
 * at a given colour depth. The two public parameter functions differ only in the bases and lead
 * strings they hand to a shared helper, which picks the form by depth. The nearest entries of the
 * 256-colour palette are found at compile time, so at run time each conversion is a table lookup
 * and some string building. Colour numbers are masked to their low four bits before a lookup, so
 * 16 counts as 0.
 */
#include "present/terminal/colours.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/picture.h"

namespace pelmorin {
namespace {

// Ours run blue-green-red in bits 0-2, ANSI's red-green-blue.
constexpr std::array<int, 16> ansiOf = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The xterm 256-colour palette above the first 16.
constexpr std::uint32_t entryRgb(int entry) {
  // Expects 16-255. Entries from 232 are greys in steps of 10: 244 gives 8 + 120 = 128 in each
  // channel.
  if (entry >= 232) {
    const std::uint32_t grey = 8 + 10 * static_cast<std::uint32_t>(entry - 232);
    return grey << 16 | grey << 8 | grey;
  }
  // The cube entry is a three-digit number in base 6, red first. For 196 it is 180, so the digits
  // are 5, 0, 0 and the colour is 255, 0, 0.
  const int cube = entry - 16;
  const auto level = [](int step) {
    return step == 0 ? 0u : 55u + 40u * static_cast<unsigned>(step);
  };
  return level(cube / 36) << 16 | level(cube / 6 % 6) << 8 | level(cube % 6);
}

constexpr int distanceSquared(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    // Both bytes become int before the subtraction, as an unsigned difference would wrap when b is
    // the larger.
    const int d = static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff);
    sum += d * d;
  }
  return sum;
}

// paletteEntry of each colour, worked out once.
constexpr std::array<int, 16> nearestEntries = [] {
  std::array<int, 16> nearest{};
  for (int colour = 0; colour < 16; ++colour) {
    const std::uint32_t rgb = paletteRgb[colour];
    int best = 16;
    // The strict comparison keeps the lower entry when two are equally near.
    for (int entry = 17; entry < 256; ++entry)
      if (distanceSquared(entryRgb(entry), rgb) < distanceSquared(entryRgb(best), rgb))
        best = entry;
    nearest[colour] = best;
  }
  return nearest;
}();

std::string parameters(int colour, ColourDepth depth, int normalBase, int brightBase,
                       const char* rgbLead, const char* entryLead) {
  if (depth == ColourDepth::palette256) return entryLead + std::to_string(paletteEntry(colour));
  if (depth == ColourDepth::trueColour) {
    const std::uint32_t rgb = paletteRgb[colour & 15];
    return std::string(rgbLead) + std::to_string((rgb >> 16) & 0xff) + ';' +
           std::to_string((rgb >> 8) & 0xff) + ';' + std::to_string(rgb & 0xff);
  }
  if (depth == ColourDepth::none) return {};
  if (depth == ColourDepth::ansi8) return std::to_string(normalBase + ansi8Colour(colour));
  // Colour 9 is ANSI 12, so as a foreground it gives 90 + 12 - 8 = 94.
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

// Any text counts, even "0"; the null test must come first.
bool noColourFrom(const char* noColor) { return noColor != nullptr && noColor[0] != '\0'; }

int ansiColour(int colour) { return ansiOf[colour & 15]; }

int ansi8Colour(int colour) {
  const int ansi = ansiColour(colour);
  // Masking 8 with 7 would give 0, which is black.
  if (ansi == 8) return 7;
  return ansi & 7;
}

int paletteEntry(int colour) { return nearestEntries[colour & 15]; }

std::string foregroundParameters(int colour, ColourDepth depth) {
  return parameters(colour, depth, 30, 90, "38;2;", "38;5;");
}

std::string backgroundParameters(int colour, ColourDepth depth) {
  return parameters(colour, depth, 40, 100, "48;2;", "48;5;");
}

}  // namespace pelmorin
