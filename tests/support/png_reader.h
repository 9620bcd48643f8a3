// Reads an indexed PNG back into a Picture, with its palette, for checks.
#pragma once

#include <png.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/picture.h"

namespace pelmorin::testing {

struct IndexedPng {
  Picture picture;
  std::vector<std::uint32_t> palette;
  int bitDepth = 0;
};

inline std::optional<IndexedPng> readIndexedPng(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  IndexedPng result;
  std::optional<IndexedPng> answer;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    const bool indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    if (indexed && png_get_image_width(png, info) == screenWidth &&
        png_get_image_height(png, info) == screenHeight) {
      result.bitDepth = png_get_bit_depth(png, info);
      png_colorp colours = nullptr;
      int count = 0;
      png_get_PLTE(png, info, &colours, &count);
      for (int i = 0; i < count; ++i)
        result.palette.push_back(static_cast<std::uint32_t>(colours[i].red) << 16 |
                                 static_cast<std::uint32_t>(colours[i].green) << 8 |
                                 colours[i].blue);
      png_set_packing(png);  // one byte per pixel whatever the depth
      png_read_update_info(png, info);
      std::vector<png_byte> row(png_get_rowbytes(png, info));
      for (int y = 0; y < screenHeight; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < screenWidth; ++x)
          result.picture.at(x, y) = row[static_cast<std::size_t>(x)];
      }
      answer = result;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return answer;
}

}  // namespace pelmorin::testing
