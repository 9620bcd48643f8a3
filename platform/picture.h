// The one in-memory picture that every drawing lands in: 640 x 200 colour
// numbers (0-15) under an 80 x 25 grid of 8 x 8 text cells. Presenters only
// read it.
#pragma once

#include <array>
#include <cstdint>

namespace pelmorin {

inline constexpr int screenWidth = 640;
inline constexpr int screenHeight = 200;
inline constexpr int textColumns = 80;
inline constexpr int textRows = 25;
inline constexpr int cellSize = 8;

struct Picture {
  std::array<std::uint8_t, screenWidth * screenHeight> pixels{};

  std::uint8_t at(int x, int y) const { return pixels[y * screenWidth + x]; }
  std::uint8_t& at(int x, int y) { return pixels[y * screenWidth + x]; }
  bool operator==(const Picture&) const = default;
};

// The 16 colours as 0xRRGGBB, indexed by colour number.
inline constexpr std::array<std::uint32_t, 16> paletteRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace pelmorin
