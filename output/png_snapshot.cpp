/*
 * Turns the picture into a 4-bit palette PNG and puts it in place through an AtomicFile. The
 * shorter writeSnapshot makes its own file and calls the longer one, which opens it, has encodePng
 * write to its stream, then commits on success or discards on failure. Failures come back as
 * false, with the reason in `error`.
 */
#include "output/png_snapshot.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "output/atomic_file.h"

namespace pelmorin {
namespace {

bool encodePng(const Picture& picture, std::FILE* file) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Everything with a destructor exists before the setjmp that libpng's
  // errors jump back to.
  std::vector<std::array<png_byte, screenWidth / 2>> rows(screenHeight);
  std::vector<png_bytep> rowPointers(screenHeight);
  std::array<png_color, 16> palette{};
  // No error handler was given above, so libpng reports a failure by jumping back here, where
  // setjmp then returns nonzero.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, screenWidth, screenHeight, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = {static_cast<png_byte>(paletteRgb[i] >> 16),
                  static_cast<png_byte>(paletteRgb[i] >> 8), static_cast<png_byte>(paletteRgb[i])};
  }
  png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  for (int y = 0; y < screenHeight; ++y) {
    // Two pixels share a byte, the left one in the high half: colours 4 and 14 give 0x4E. The mask
    // keeps a right-hand value above 15 out of the left one's half.
    for (int x = 0; x < screenWidth; x += 2)
      rows[y][x / 2] =
          static_cast<png_byte>((picture.at(x, y) & 15) << 4 | (picture.at(x + 1, y) & 15));
    rowPointers[y] = rows[y].data();
  }
  // Only the pointers are handed over, so `rows` must stay in place until png_write_png has run.
  png_set_rows(png, info, rowPointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writeSnapshot(const Picture& picture, AtomicFile& file, const std::string& path,
                   std::string& error) {
  if (!file.open(path, error)) return false;
  if (!encodePng(picture, file.stream())) {
    error = "cannot write " + path + ": the picture could not be encoded";
    file.discard();
    return false;
  }
  return file.commit(error);
}

bool writeSnapshot(const Picture& picture, const std::string& path, std::string& error) {
  AtomicFile file;
  return writeSnapshot(picture, file, path, error);
}

}  // namespace pelmorin
