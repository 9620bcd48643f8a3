/*
 * Packs colour numbers two to a byte and hands them to libpng a row at a time; libpng passes its
 * compressed output to a callback that grows the caller's vector. The order is fixed: the error
 * jump first, then the output function, header, palette and compression settings, then the rows
 * and the end. Failure is reported as false, and once encoding has begun it also puts the vector
 * back to its earlier length.
 */
#include "present/png_encoder.h"

#include <png.h>
#include <zlib.h>

#include <array>
#include <csetjmp>

#include "platform/picture.h"

namespace pelmorin {
namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

}  // namespace

bool encodeIndexedPng(const std::uint8_t* pixels, int width, int height,
                      std::vector<std::uint8_t>& out, PngEffort effort) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Everything with a destructor exists before the setjmp that libpng's
  // errors jump back to.
  const std::size_t rowBytes = (static_cast<std::size_t>(width) + 1) / 2;
  // One row buffer serves the whole picture, since png_write_row is done with it by the time it
  // returns. Rounding up gives 5 pixels 3 bytes.
  std::vector<png_byte> row(rowBytes);
  std::array<png_color, 16> palette{};
  const std::size_t start = out.size();
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out.resize(start);
    return false;
  }
  png_set_write_fn(png, &out, appendBytes, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 4,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = {static_cast<png_byte>(paletteRgb[i] >> 16),
                  static_cast<png_byte>(paletteRgb[i] >> 8), static_cast<png_byte>(paletteRgb[i])};
  }
  png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (effort == PngEffort::fastest) {
    // A row repeated from the one above filters to zeros, which run-length
    // coding takes in one go.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* line = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    // The left pixel takes the high four bits: 3 then 12 gives 0x3C. At width 5 the loop packs
    // pixels 0 to 3 and stops, leaving pixel 4 for the high half of the last byte, whose low half
    // stays zero.
    for (int x = 0; x + 1 < width; x += 2)
      row[x / 2] = static_cast<png_byte>((line[x] & 15) << 4 | (line[x + 1] & 15));
    if (width % 2 != 0) row[rowBytes - 1] = static_cast<png_byte>((line[width - 1] & 15) << 4);
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace pelmorin
