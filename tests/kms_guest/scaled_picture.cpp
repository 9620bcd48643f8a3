// The screen the console should show for a snapshot: the chart's indexed
// PNG scaled by the window's own scaler into the letterbox of a WIDTH x
// HEIGHT screen, black around it, written as a binary PPM in the form of
// QEMU's screendump, so that the two compare byte for byte.
//   pelmorin-scaled-picture SNAPSHOT.png WIDTH HEIGHT OUT.ppm
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "present/scale/geometry.h"
#include "present/scale/scaler.h"
#include "tests/support/png_reader.h"

int main(int argc, char** argv) {
  using namespace pelmorin;
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s SNAPSHOT.png WIDTH HEIGHT OUT.ppm\n", argv[0]);
    return 2;
  }
  const auto png = testing::readIndexedPng(argv[1]);
  const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
  if (!png || width < 1 || height < 1) {
    std::fprintf(stderr, "%s: not an indexed 640 x 200 PNG, or a bad size\n", argv[1]);
    return 2;
  }
  std::vector<std::uint32_t> screen(std::size_t(width) * std::size_t(height), 0);
  const PixelSurface whole{reinterpret_cast<std::uint8_t*>(screen.data()), width, height, width * 4,
                           4};
  const PixelRect box = letterboxRect(width, height);
  PackedPalette palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = 0xFF000000u | paletteRgb[i];
  WindowScaler scaler;
  scaler.configure(box.width, box.height, palette);
  const auto area = areaOf(whole, box);
  if (!area || scaler.draw(png->picture, *area).empty()) return 2;
  std::FILE* out = std::fopen(argv[4], "wb");
  if (!out) return 2;
  std::fprintf(out, "P6\n%d %d\n255\n", width, height);
  std::vector<unsigned char> row(std::size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = screen[std::size_t(y) * width + x];
      row[std::size_t(x) * 3] = static_cast<unsigned char>(p >> 16);
      row[std::size_t(x) * 3 + 1] = static_cast<unsigned char>(p >> 8);
      row[std::size_t(x) * 3 + 2] = static_cast<unsigned char>(p);
    }
    std::fwrite(row.data(), 1, row.size(), out);
  }
  return std::fclose(out) == 0 ? 0 : 2;
}
