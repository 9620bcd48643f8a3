// Test support: screenshots of a virtual display of the test's own, for
// checking what real terminal emulators show. Header only, for tests.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/virtual_display.h"

namespace pelmorin::testing {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// kitty as the screenshot tests start it: none of the user's settings, on
// X11, the given background, a window of a fixed size without padding, and a
// cursor that does not blink, so that a still screen shoots alike twice.
inline std::vector<std::string> kittyCommand(const std::string& background, int width, int height) {
  return {"kitty",
          "--config",
          "NONE",
          "-o",
          "linux_display_server=x11",
          "-o",
          "background=" + background,
          "-o",
          "remember_window_size=no",
          "-o",
          "initial_window_width=" + std::to_string(width),
          "-o",
          "initial_window_height=" + std::to_string(height),
          "-o",
          "window_padding_width=0",
          "-o",
          "cursor_blink_interval=0"};
}

struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The smallest box around the pixels that `holds` within `within`.
inline std::optional<Box> boxOf(const RgbImage& shot, const Box& within,
                                const std::function<bool(std::uint32_t)>& holds) {
  int left = within.x + within.width, top = within.y + within.height, right = -1, bottom = -1;
  for (int y = within.y; y < within.y + within.height; ++y)
    for (int x = within.x; x < within.x + within.width; ++x)
      if (holds(shot.at(x, y))) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return std::nullopt;
  return Box{left, top, right - left + 1, bottom - top + 1};
}

// A terminal's text area (the pixels of its background colour) and the box
// of what is drawn on it, if anything.
struct Shown {
  Box terminal;
  std::optional<Box> drawn;
};

inline std::optional<Shown> shownOn(const RgbImage& shot, std::uint32_t background) {
  const auto terminal = boxOf(shot, {0, 0, shot.width, shot.height},
                              [background](std::uint32_t rgb) { return rgb == background; });
  if (!terminal) return std::nullopt;
  return Shown{*terminal, boxOf(shot, *terminal,
                                [background](std::uint32_t rgb) { return rgb != background; })};
}

// A binary PPM (P6, eight bits a channel), as ImageMagick writes one.
inline std::optional<RgbImage> parsePpm(const std::string& data) {
  // "P6 width height 255" and a single white-space byte, then the pixels.
  std::size_t at = 0;
  std::vector<int> header;
  std::string magic;
  while (header.size() < 3 && at < data.size()) {
    while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    if (at < data.size() && data[at] == '#') {
      while (at < data.size() && data[at] != '\n') ++at;
      continue;
    }
    std::string token;
    while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at])))
      token += data[at++];
    if (magic.empty()) magic = token;
    else header.push_back(std::atoi(token.c_str()));
  }
  if (magic != "P6" || header.size() != 3 || header[2] != 255) return std::nullopt;
  ++at;
  RgbImage image;
  image.width = header[0];
  image.height = header[1];
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  if (data.size() < at + 3 * count) return std::nullopt;
  image.pixels.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto byte = [&](std::size_t k) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 3 * i + k]));
    };
    image.pixels[i] = byte(0) << 16 | byte(1) << 8 | byte(2);
  }
  return image;
}

// What the whole display shows now.
inline std::optional<RgbImage> screenshot(const VirtualDisplay& display) {
  const auto [status, data] = display.run("import -window root -depth 8 ppm:- 2>/dev/null");
  if (status != 0) return std::nullopt;
  return parsePpm(data);
}

}  // namespace pelmorin::testing
