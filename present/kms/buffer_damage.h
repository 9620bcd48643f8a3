// The console draws the scaled picture once, into memory of its own, and
// copies only the changed spans into the buffer it shows next. With two
// buffers flipped, the one drawn next was last brought up to date two
// frames ago: it lacks what changed in both, and this is what keeps count.
#pragma once

#include <cstddef>
#include <vector>

#include "present/scale/geometry.h"
#include "present/scale/scaler.h"

namespace pelmorin {

class BufferDamage {
 public:
  // Past this many areas owed to one buffer, it is brought up to date whole.
  static constexpr std::size_t mostAreas = 256;

  // `buffers` buffers of a picture `width` x `height`; each lacks it all.
  BufferDamage(int buffers, int width, int height);

  // Areas just drawn: every buffer lacks them.
  void drawn(const std::vector<ScaledArea>& areas);
  // Every buffer lacks the whole picture (a buffer whose pixels were lost).
  void invalidate();

  // The areas `buffer` lacks, top to bottom, which it is then taken to have.
  std::vector<PixelRect> take(int buffer);

 private:
  struct Owed {
    bool whole = true;
    std::vector<PixelRect> areas;
  };
  std::vector<Owed> owed_;
  int width_ = 0;
  int height_ = 0;
};

// Copies the areas (in the pixels of `from`) from one surface into another
// of the same size; an area reaching outside either surface is not copied.
// How many areas were refused.
int copyAreas(const PixelSurface& from, const PixelSurface& to,
              const std::vector<PixelRect>& areas);

}  // namespace pelmorin
