// The picture as a canvas's RGBA bytes in the palette's exact colours. Kept
// from frame to frame, so that only the rows that changed are converted and
// handed to the canvas.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/picture.h"

namespace pelmorin {

class CanvasPixels {
 public:
  CanvasPixels();

  // The pixel rows that differ from the picture last given; all of them the
  // first time. count 0: nothing changed.
  struct Rows {
    int first = 0;
    int count = 0;
  };
  Rows update(const Picture& picture);

  // 640 x 200 pixels, four bytes each (red, green, blue, 255), row by row.
  const std::uint8_t* rgba() const { return rgba_.data(); }

 private:
  Picture shown_;
  bool anyShown_ = false;
  std::vector<std::uint8_t> rgba_;
};

}  // namespace pelmorin
