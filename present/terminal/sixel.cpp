#include "present/terminal/sixel.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "present/terminal/cell_encoder.h"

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
  shown_ = false;
}

bool SixelEncoder::encode(const Picture& picture, std::string& out, const StopAsked& stop) {
  const bool redraw = !shown_;
  std::array<bool, screenHeight> changed{};
  bool any = redraw;
  for (int y = 0; y < screenHeight; ++y) {
    changed[y] = redraw || std::memcmp(&picture.pixels[y * screenWidth],
                                       &previous_.pixels[y * screenWidth], screenWidth) != 0;
    any = any || changed[y];
  }
  if (!any) return true;
  const std::size_t before = out.size();
  if (redraw) out += clearScreenSequence;

  // The shown rows from the top of each terminal row, as far as the image goes.
  const int rows = (layout_.height + cellHeight_ - 1) / cellHeight_;
  for (int row = 0; row < rows;) {
    const auto rowChanged = [&](int r) {
      const int end = std::min(layout_.height, (r + 1) * cellHeight_);
      for (int y = r * cellHeight_; y < end; ++y)
        for (int source = map_.firstRow[y]; source < map_.endRow[y]; ++source)
          if (changed[source]) return true;
      return false;
    };
    if (!rowChanged(row)) {
      ++row;
      continue;
    }
    int last = row;
    while (last + 1 < rows && rowChanged(last + 1)) ++last;
    if (!appendImage(picture, row * cellHeight_,
                     std::min(layout_.height, (last + 1) * cellHeight_) - 1, out, stop)) {
      out.resize(before);
      shown_ = false;
      return false;
    }
    row = last + 1;
  }
  previous_ = picture;
  shown_ = true;
  return true;
}

bool SixelEncoder::appendImage(const Picture& picture, int first, int last, std::string& out,
                               const StopAsked& stop) {
  out += "\x1b[" + std::to_string(layout_.row + first / cellHeight_ + 1) + ';' +
         std::to_string(layout_.column + 1) + 'H';
  // 1:1 pixels; what no colour paints stays as it was.
  out +=
      "\x1bP0;1;0q\"1;1;" + std::to_string(layout_.width) + ';' + std::to_string(last - first + 1);
  unsigned defined = 0;
  for (int band = first; band <= last; band += bandRows) {
    if (stop && stop()) return false;
    if (band > first) out += '-';
    appendBand(picture, band, std::min(last + 1, band + bandRows), defined, out);
  }
  out += "\x1b\\";
  return true;
}

// Each colour of the band in one pass across it; a pass stops after its
// colour's last pixel.
void SixelEncoder::appendBand(const Picture& picture, int first, int end, unsigned& defined,
                              std::string& out) {
  const std::size_t width = static_cast<std::size_t>(layout_.width);
  rows_.resize(bandRows * width);
  const int count = end - first;
  for (int k = 0; k < count; ++k) {
    std::uint8_t* row = &rows_[k * width];
    const int y = first + k;
    if (k > 0 && map_.firstRow[y] == map_.firstRow[y - 1] && map_.endRow[y] == map_.endRow[y - 1])
      std::memcpy(row, row - width, width);
    else scaleRow(picture, map_, y, row);
  }
  // Each colour's sixels across the band, built in one pass over it.
  unsigned present = 0;
  for (std::size_t x = 0; x < width * count; ++x) present |= 1u << (rows_[x] & 15);
  for (int colour = 0; colour < 16; ++colour)
    if (present & (1u << colour)) sixels_[colour].assign(width, 0);
  for (int k = 0; k < count; ++k) {
    const std::uint8_t* row = &rows_[k * width];
    for (std::size_t x = 0; x < width; ++x)
      sixels_[row[x] & 15][x] |= static_cast<std::uint8_t>(1u << k);
  }
  bool firstPass = true;
  for (int colour = 0; colour < 16; ++colour) {
    if (!(present & (1u << colour))) continue;
    if (!firstPass) out += '$';
    firstPass = false;
    appendColour(colour, !(defined & (1u << colour)), out);
    defined |= 1u << colour;
    const std::vector<std::uint8_t>& line = sixels_[colour];
    int blank = 0;  // empty sixels so far: written only if something follows
    for (std::size_t x = 0; x < width;) {
      std::size_t next = x + 1;
      while (next < width && line[next] == line[x]) ++next;
      const int length = static_cast<int>(next - x);
      if (line[x] == 0) {
        blank += length;
      } else {
        appendRun('?', blank, out);
        appendRun(static_cast<char>('?' + line[x]), length, out);
        blank = 0;
      }
      x = next;
    }
  }
}

}  // namespace pelmorin
