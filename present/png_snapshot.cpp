/*
 * Encodes a picture through libpng into a stdio stream on a fresh file, flushes it to disk and
 * only then renames it over the target. The advance check and the real write create that file
 * through the same helper, so a folder that refuses new files is found by both. Failures come back
 * as false with a message in the error string, and the new file is unlinked.
 */
#include "present/png_snapshot.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace pelmorin {
namespace {

// The temporary file has to share the target's folder because rename cannot cross file systems.
// "a.png" gives ".", "/a.png" gives "/" and "/d/a.png" gives "/d".
std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens a new temporary file beside `path`; returns its descriptor or -1.
int openTemporary(const std::string& path, std::string& temporary, std::string& error) {
  temporary = folderOf(path) + "/." + nameOf(path) + ".XXXXXX";
  // mkstemp overwrites the six X's in place, so it needs a writable, null-terminated copy; the
  // name it chose is copied back for the caller to rename or unlink.
  std::vector<char> buffer(temporary.begin(), temporary.end());
  buffer.push_back('\0');
  const int fd = mkstemp(buffer.data());
  if (fd < 0) {
    error = "cannot write in " + folderOf(path) + ": " + std::strerror(errno);
    return -1;
  }
  temporary = buffer.data();
  return fd;
}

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
    for (int x = 0; x < screenWidth; x += 2)
      rows[y][x / 2] =
          static_cast<png_byte>((picture.at(x, y) & 15) << 4 | (picture.at(x + 1, y) & 15));
    rowPointers[y] = rows[y].data();
  }
  // libpng keeps these pointers without copying the pixels, so rows and rowPointers must outlive
  // the png_write_png call.
  png_set_rows(png, info, rowPointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool checkSnapshotPath(const std::string& path, std::string& error) {
  struct stat st {};
  if (path.empty() || path.back() == '/') {
    error = "'" + path + "' names no file";
    return false;
  }
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = "'" + path + "' is a folder";
    return false;
  }
  std::string temporary;
  const int fd = openTemporary(path, temporary, error);
  if (fd < 0) return false;
  close(fd);
  unlink(temporary.c_str());
  return true;
}

bool writeSnapshot(const Picture& picture, const std::string& path, std::string& error) {
  std::string temporary;
  const int fd = openTemporary(path, temporary, error);
  if (fd < 0) return false;
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    close(fd);
    unlink(temporary.c_str());
    return false;
  }
  // Readable like any file the user makes; mkstemp's 0600 is for the half-written one.
  const mode_t mask = umask(0);
  // umask reports the mask only by replacing it, so the old one goes straight back; with 022 the
  // file gets 0644.
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  bool written = encodePng(picture, file);
  // The stream's buffer must reach the kernel before fsync can put it on disk. Testing written
  // last keeps the flush and the close running after a failed encode.
  written = std::fflush(file) == 0 && fsync(fd) == 0 && written;
  written = std::fclose(file) == 0 && written;
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno ? errno : EIO);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace pelmorin
