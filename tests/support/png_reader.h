// Reads an indexed 640 x 200 PNG back into a Picture, with its palette, for
// checks. Every chunk is read to the end, checksums included, and nothing
// may follow it: a file cut short or with trailing bytes gives nothing.
#pragma once

#include <png.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/picture.h"

namespace pelmorin::testing {

struct IndexedPng {
  Picture picture;
  std::vector<std::uint32_t> palette;
  int bitDepth = 0;
};

// The PNG in these bytes; nothing unless it is a whole indexed 640 x 200 one.
inline std::optional<IndexedPng> readIndexedPngBytes(const std::string& bytes) {
  struct Source {
    const std::string& bytes;
    std::size_t at = 0;
  } source{bytes};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_infop endInfo = png_create_info_struct(png);
  png_set_read_fn(png, &source, [](png_structp reader, png_bytep out, png_size_t count) {
    auto& from = *static_cast<Source*>(png_get_io_ptr(reader));
    if (from.bytes.size() - from.at < count) png_error(reader, "cut short");
    std::memcpy(out, from.bytes.data() + from.at, count);
    from.at += count;
  });
  IndexedPng result;
  std::optional<IndexedPng> answer;
  std::vector<png_byte> row;
  if (setjmp(png_jmpbuf(png)) == 0) {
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
      row.resize(png_get_rowbytes(png, info));
      for (int y = 0; y < screenHeight; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < screenWidth; ++x)
          result.picture.at(x, y) = row[static_cast<std::size_t>(x)];
      }
      png_read_end(png, endInfo);
      if (source.at == bytes.size()) answer = result;
    }
  }
  png_destroy_read_struct(&png, &info, &endInfo);
  return answer;
}

inline std::optional<IndexedPng> readIndexedPng(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return readIndexedPngBytes(bytes.str());
}

}  // namespace pelmorin::testing
