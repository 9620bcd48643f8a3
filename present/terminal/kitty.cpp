/*
 * Turns a picture into the escape sequences that show it: scaled rows become a PNG, the PNG
 * becomes base64, and the base64 is cut into chunks. The encoder remembers the last picture sent
 * and whether it still stands, which decides between sending nothing, replacing the image and
 * clearing the screen first.
 */
#include "present/terminal/kitty.h"

#include <cstring>

#include "present/terminal/cell_encoder.h"
#include "present/terminal/row_run_png.h"

namespace pelmorin {
namespace {

// The protocol's largest chunk of encoded data per escape sequence.
constexpr std::size_t chunkBytes = 4096;
constexpr const char* imageKeys = "a=T,f=100,i=1,p=1,q=2,C=1";

// Takes positions from 0, while the terminal counts from 1: row 0, column 0 gives "1;1H".
void appendMove(int column, int row, std::string& out) {
  out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

}  // namespace

void appendBase64(const std::uint8_t* data, std::size_t size, std::string& out) {
  static constexpr char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  out.reserve(out.size() + (size + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < size; i += 3) {
    const std::uint32_t three = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
    out += digits[three >> 18];
    out += digits[(three >> 12) & 63];
    out += digits[(three >> 6) & 63];
    out += digits[three & 63];
  }
  if (i < size) {
    // One or two bytes are left, padded with zero bits: the single byte "M" gives "TQ==".
    const std::uint32_t rest = data[i] << 16 | (i + 1 < size ? data[i + 1] << 8 : 0);
    out += digits[rest >> 18];
    out += digits[(rest >> 12) & 63];
    out += i + 1 < size ? digits[(rest >> 6) & 63] : '=';
    out += '=';
  }
}

void KittyEncoder::setLayout(const ImageLayout& layout) {
  if (layout != layout_) {
    layout_ = layout;
    map_ = scaleMapFor(layout_);
  }
  shown_ = false;
}

bool KittyEncoder::encode(const Picture& picture, std::string& out, const StopAsked& stop) {
  const bool redraw = !shown_;
  if (!redraw && picture == previous_) return true;
  // Each distinct shown row once, with how many times it repeats.
  const std::size_t width = static_cast<std::size_t>(layout_.width);
  std::size_t distinct = 0;
  repeats_.clear();
  for (int y = 0; y < layout_.height; ++y) {
    // Shown rows made from the same source rows look the same, so only the count grows. Row 0
    // never gets here, so back() has an entry.
    if (y > 0 && map_.firstRow[y] == map_.firstRow[y - 1] && map_.endRow[y] == map_.endRow[y - 1]) {
      ++repeats_.back();
      continue;
    }
    if (stop && stop()) {
      // Nothing has been appended yet; the next call sends the frame in full.
      shown_ = false;
      return false;
    }
    if (rows_.size() <= distinct) rows_.emplace_back();
    rows_[distinct].resize(width);
    scaleRow(picture, map_, y, rows_[distinct].data());
    repeats_.push_back(1);
    ++distinct;
  }
  // Drops rows left from an earlier frame, so that each row has its repeat count.
  rows_.resize(distinct);
  png_.clear();
  appendRowRunPng(rows_, repeats_, layout_.width, png_);
  previous_ = picture;
  shown_ = true;

  if (redraw) {
    out += kittyDeleteImages;
    out += clearScreenSequence;
  }
  appendMove(layout_.column, layout_.row, out);
  std::string data;
  appendBase64(png_.data(), png_.size(), data);
  std::string keys = imageKeys;
  if (layout_.offsetX > 0) keys += ",X=" + std::to_string(layout_.offsetX);
  if (layout_.offsetY > 0) keys += ",Y=" + std::to_string(layout_.offsetY);
  appendKittyChunks(keys, data, out);
  return true;
}

// 5,000 characters give a chunk of 4,096 with m=1 and one of 904 with m=0; empty data appends
// nothing.
void appendKittyChunks(std::string_view keys, std::string_view data, std::string& out) {
  for (std::size_t at = 0; at < data.size(); at += chunkBytes) {
    out += "\x1b_G";
    if (at == 0) {
      out += keys;
      out += ',';
    }
    out += at + chunkBytes < data.size() ? "m=1;" : "m=0;";
    out += data.substr(at, chunkBytes);
    out += "\x1b\\";
  }
}

}  // namespace pelmorin
