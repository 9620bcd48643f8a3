// The picture as sixel images in its 16 colours, scaled. After the first
// frame only what changed is sent: the rows of six pixels (a sixel band)
// that changed, widened to the whole terminal cells they cross, since some
// terminals keep images by the cell and an image drawn over part of a cell
// takes all of it. Each is drawn at its place. Pure: it only builds strings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture.h"
#include "present/terminal/image_layout.h"

namespace pelmorin {

class SixelEncoder {
 public:
  // Where and how large the image is, and the cell height that positions
  // it; the next frame sends it in full.
  void setLayout(const ImageLayout& layout, int cellHeight);
  void invalidate() { shown_ = false; }

  // Appends the bytes that bring the terminal to this picture; nothing when
  // it already shows it. False, with `out` as it was, when `stop` said so.
  bool encode(const Picture& picture, std::string& out, const StopAsked& stop = {});

 private:
  // One image of the shown rows first to last (inclusive), drawn from the
  // terminal row it starts on; false when `stop` said so.
  bool appendImage(const Picture& picture, int first, int last, std::string& out,
                   const StopAsked& stop);
  void appendBand(const Picture& picture, int first, int end, unsigned& defined, std::string& out);

  ImageLayout layout_;
  int cellHeight_ = 1;
  ScaleMap map_ = scaleMapFor(layout_);
  std::vector<std::uint8_t> rows_;                    // the band's shown rows
  std::array<std::vector<std::uint8_t>, 16> sixels_;  // each colour's sixels across the band
  Picture previous_{};
  bool shown_ = false;
};

}  // namespace pelmorin
