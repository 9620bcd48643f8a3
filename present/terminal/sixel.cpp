#include "present/terminal/sixel.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "present/terminal/output.h"

namespace pelmorin {
namespace {

constexpr int bandRows = 6;

// Sixel colours are given in percent.
int percentOf(std::uint32_t channel) { return static_cast<int>((channel * 100 + 127) / 255); }

// Selects a colour, defining it first where this image has not. xterm does
// not take a definition as the selection, so the two are always apart.
void appendColour(int colour, bool define, std::string& out) {
  const std::string number = std::to_string(colour);
  if (define) {
    const std::uint32_t rgb = paletteRgb[colour];
    out += '#' + number + ";2;" + std::to_string(percentOf(rgb >> 16 & 0xff)) + ';' +
           std::to_string(percentOf(rgb >> 8 & 0xff)) + ';' + std::to_string(percentOf(rgb & 0xff));
  }
  out += '#' + number;
}

// A run of one sixel, repeated.
void appendRun(char sixel, int count, std::string& out) {
  if (count <= 0) return;
  if (count < 4) {
    out.append(static_cast<std::size_t>(count), sixel);
    return;
  }
  out += '!';
  out += std::to_string(count);
  out += sixel;
}

}  // namespace

void SixelEncoder::setLayout(const ImageLayout& layout, int cellHeight) {
  layout_ = layout;
  cellHeight_ = std::max(1, cellHeight);
  map_ = scaleMapFor(layout_);
  std::fill(repeats_.begin(), repeats_.end(), 0);
  for (const std::uint16_t column : map_.columnOf) ++repeats_[column];
  shown_ = false;
}

void SixelEncoder::encode(const Picture& picture, std::string& out) {
  const bool redraw = !shown_;
  std::array<bool, screenHeight> changed{};
  bool any = redraw;
  for (int y = 0; y < screenHeight; ++y) {
    changed[y] = redraw || std::memcmp(&picture.pixels[y * screenWidth],
                                       &previous_.pixels[y * screenWidth], screenWidth) != 0;
    any = any || changed[y];
  }
  if (!any) return;
  previous_ = picture;
  shown_ = true;
  if (redraw) out += clearScreenSequence;

  // The shown rows from the top of each terminal row, as far as the image goes.
  const int rows = (layout_.height + cellHeight_ - 1) / cellHeight_;
  for (int row = 0; row < rows;) {
    const auto rowChanged = [&](int r) {
      const int end = std::min(layout_.height, (r + 1) * cellHeight_);
      for (int y = r * cellHeight_; y < end; ++y)
        if (changed[map_.rowOf[y]]) return true;
      return false;
    };
    if (!rowChanged(row)) {
      ++row;
      continue;
    }
    int last = row;
    while (last + 1 < rows && rowChanged(last + 1)) ++last;
    appendImage(picture, row * cellHeight_, std::min(layout_.height, (last + 1) * cellHeight_) - 1,
                out);
    row = last + 1;
  }
}

void SixelEncoder::appendImage(const Picture& picture, int first, int last, std::string& out) {
  out += "\x1b[" + std::to_string(layout_.row + first / cellHeight_ + 1) + ';' +
         std::to_string(layout_.column + 1) + 'H';
  // 1:1 pixels; what no colour paints stays as it was.
  out += "\x1bP0;1;0q\"1;1;" + std::to_string(layout_.width) + ';' +
         std::to_string(last - first + 1);
  unsigned defined = 0;
  for (int band = first; band <= last; band += bandRows) {
    if (band > first) out += '-';
    appendBand(picture, band, std::min(last + 1, band + bandRows), defined, out);
  }
  out += "\x1b\\";
}

// Each colour of the band in one pass across it; a pass stops after its
// colour's last pixel.
void SixelEncoder::appendBand(const Picture& picture, int first, int end, unsigned& defined,
                              std::string& out) {
  std::array<const std::uint8_t*, bandRows> lines{};
  const int count = end - first;
  unsigned present = 0;
  for (int k = 0; k < count; ++k) {
    lines[k] = &picture.pixels[map_.rowOf[first + k] * screenWidth];
    if (k > 0 && lines[k] == lines[k - 1]) continue;
    for (int x = 0; x < screenWidth; ++x) present |= 1u << (lines[k][x] & 15);
  }
  bool firstPass = true;
  for (int colour = 0; colour < 16; ++colour) {
    if (!(present & (1u << colour))) continue;
    if (!firstPass) out += '$';
    firstPass = false;
    appendColour(colour, !(defined & (1u << colour)), out);
    defined |= 1u << colour;
    char run = 0;
    int length = 0;
    int blank = 0;  // empty sixels so far: written only if something follows
    const auto endRun = [&] {
      if (run == '?') {
        blank += length;
      } else if (length > 0) {
        appendRun('?', blank, out);
        appendRun(run, length, out);
        blank = 0;
      }
      length = 0;
    };
    for (int x = 0; x < screenWidth; ++x) {
      if (repeats_[x] == 0) continue;
      int bits = 0;
      for (int k = 0; k < count; ++k) bits |= ((lines[k][x] & 15) == colour) << k;
      const char sixel = static_cast<char>('?' + bits);
      if (sixel != run) {
        endRun();
        run = sixel;
      }
      length += repeats_[x];
    }
    endRun();
  }
}

}  // namespace pelmorin
