#include "present/kms/buffer_damage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pelmorin {
namespace {

struct Pixels {
  Pixels(int w, int h, std::uint32_t fill) : width(w), height(h), data(std::size_t(w) * h, fill) {}
  PixelSurface surface() {
    return {reinterpret_cast<std::uint8_t*>(data.data()), width, height, width * 4, 4};
  }
  int width, height;
  std::vector<std::uint32_t> data;
};

PackedPalette palette() {
  PackedPalette p{};
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = 0xFF000000u | paletteRgb[i];
  return p;
}

// A picture with a few rows changed from frame to frame, as the chart's
// are: a hand moving across, a digit changing.
Picture frame(int n) {
  Picture picture;
  std::fill(picture.pixels.begin(), picture.pixels.end(), std::uint8_t(1));
  for (int x = 0; x < 12; ++x)
    picture.pixels[std::size_t(20 + n % 7) * screenWidth + 100 + n * 9 + x] = 14;
  if (n % 3 == 0) picture.pixels[std::size_t(150) * screenWidth + 600] = std::uint8_t(n % 16);
  return picture;
}

// Two buffers flipped, each brought up to date from the one scaled copy:
// after every frame, the buffer about to be shown holds exactly that copy,
// though each was last written two frames before.
TEST(BufferDamage, EachFlippedBufferCatchesUpOnEveryFrameItMissed) {
  for (const int buffers : {1, 2, 3}) {
    SCOPED_TRACE(::testing::Message() << buffers << " buffers");
    const int width = 1024, height = 768;
    WindowScaler scaler;
    scaler.configure(width, height, palette());
    Pixels shadow(width, height, 0);
    std::vector<Pixels> shown(std::size_t(buffers), Pixels(width, height, 0xDEADBEEFu));
    BufferDamage damage(buffers, width, height);
    for (int n = 0; n < 20; ++n) {
      damage.drawn(scaler.draw(frame(n), shadow.surface()));
      const int target = n % buffers;
      EXPECT_EQ(
          copyAreas(shadow.surface(), shown[std::size_t(target)].surface(), damage.take(target)),
          0);
      ASSERT_EQ(shown[std::size_t(target)].data, shadow.data) << "frame " << n;
    }
  }
}

// A buffer left behind for long (the VT given away) is caught up whole
// rather than by an ever longer list.
TEST(BufferDamage, ABufferOwedTooManyAreasIsCopiedWhole) {
  BufferDamage damage(2, 100, 50);
  EXPECT_EQ(damage.take(0), (std::vector<PixelRect>{{0, 0, 100, 50}}));
  EXPECT_EQ(damage.take(1), (std::vector<PixelRect>{{0, 0, 100, 50}}));
  for (std::size_t i = 0; i <= BufferDamage::mostAreas; ++i) {
    damage.drawn({{int(i % 100), 0, 1, 1}});
    if (i == 3) {
      EXPECT_EQ(damage.take(0).size(), 4u);
    }
  }
  EXPECT_EQ(damage.take(1), (std::vector<PixelRect>{{0, 0, 100, 50}}));
  EXPECT_LE(damage.take(0).size(), BufferDamage::mostAreas);
  damage.invalidate();
  EXPECT_EQ(damage.take(0), (std::vector<PixelRect>{{0, 0, 100, 50}}));
  EXPECT_TRUE(damage.take(1).size() == 1);
  EXPECT_TRUE(damage.take(5).empty());  // no such buffer
}

// An area the same rows already cover is copied once; areas from two frames
// come back top to bottom.
TEST(BufferDamage, AnAreaInsideAnotherIsCopiedOnce) {
  BufferDamage damage(1, 100, 100);
  damage.take(0);
  damage.drawn({{10, 40, 20, 5}, {0, 80, 5, 5}});
  damage.drawn({{12, 41, 5, 2}, {50, 10, 3, 3}});
  EXPECT_EQ(damage.take(0),
            (std::vector<PixelRect>{{50, 10, 3, 3}, {10, 40, 20, 5}, {0, 80, 5, 5}}));
}

// However the areas come, nothing is written outside the target nor read
// outside the source.
TEST(CopyAreas, RefusesAreasOutsideEitherSurface) {
  Pixels from(40, 30, 7), to(40, 30, 0), small(20, 30, 0);
  const std::vector<PixelRect> areas = {
      {0, 0, 40, 30}, {30, 0, 11, 1}, {0, 29, 1, 2}, {-1, 0, 2, 2}, {0, 0, 0, 5}};
  EXPECT_EQ(copyAreas(from.surface(), to.surface(), areas), 4);
  EXPECT_TRUE(std::all_of(to.data.begin(), to.data.end(), [](std::uint32_t p) { return p == 7; }));
  // Into a narrower surface: the whole-width area is refused, a part that fits copied.
  EXPECT_EQ(copyAreas(from.surface(), small.surface(), {{0, 0, 40, 30}, {5, 5, 10, 10}}), 1);
  EXPECT_EQ(std::count(small.data.begin(), small.data.end(), 7u), 100);
}

}  // namespace
}  // namespace pelmorin
