#include "present/scale/geometry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace pelmorin {
namespace {

struct LetterboxCase {
  int outputWidth;
  int outputHeight;
  PixelRect expected;
};

TEST(LetterboxRect, PlacesThePictureForTypicalOutputs) {
  // clang-format off
  const LetterboxCase cases[] = {
      {1280, 960, {0, 0, 1280, 960}},    // 4:3 fills exactly
      {640, 480, {0, 0, 640, 480}},
      {2560, 1920, {0, 0, 2560, 1920}},  // high-DPI double of the window
      {1920, 1080, {240, 0, 1440, 1080}},  // wide: bars left and right
      {2560, 1440, {320, 0, 1920, 1440}},
      {1080, 1920, {0, 555, 1080, 810}},   // tall: bars top and bottom
      {1280, 1024, {0, 32, 1280, 960}},
      {1283, 960, {1, 0, 1280, 960}},      // odd spare pixel: centred, floor
      {101, 50, {17, 0, 67, 50}},          // 66.67 wide rounds to 67
      {1001, 750, {0, 0, 1000, 750}},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(letterboxRect(c.outputWidth, c.outputHeight), c.expected)
        << c.outputWidth << " x " << c.outputHeight;
  }
}

TEST(WindowedSize, IsTheLargestFourByThreeThatFitsUpToTwelveEightyByNineSixty) {
  const struct {
    int width, height;
    PixelSize expected;
  } cases[] = {
      {1920, 1080, {1280, 960}}, {1280, 960, {1280, 960}}, {1024, 768, {1024, 768}},
      {1024, 740, {984, 738}},   {640, 480, {640, 480}},   {1366, 705, {940, 705}},
      {800, 2000, {800, 600}},   {2, 2, {4, 3}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(windowedSize(c.width, c.height), c.expected) << c.width << " x " << c.height;
}

TEST(LetterboxRect, TinyOrEmptyOutputsStillGiveAPixel) {
  const int sizes[][2] = {{1, 1}, {2, 1}, {1, 2}, {0, 0}, {-5, 10}, {10, -5}};
  for (const auto& size : sizes) {
    const PixelRect rect = letterboxRect(size[0], size[1]);
    EXPECT_GE(rect.width, 1) << size[0] << " x " << size[1];
    EXPECT_GE(rect.height, 1) << size[0] << " x " << size[1];
    EXPECT_GE(rect.x, 0);
    EXPECT_GE(rect.y, 0);
  }
}

// Over a sweep of sizes: inside the output, 4:3 to the pixel, touching two
// opposite edges, and centred to within the odd pixel.
TEST(LetterboxRect, IsCentredAndFourByThreeAcrossSizes) {
  for (int w = 3; w <= 400; w += 7) {
    for (int h = 3; h <= 400; h += 11) {
      const PixelRect r = letterboxRect(w, h);
      SCOPED_TRACE(::testing::Message() << w << " x " << h);
      ASSERT_LE(r.x + r.width, w);
      ASSERT_LE(r.y + r.height, h);
      EXPECT_TRUE(r.width == w || r.height == h);
      // |width * 3 - height * 4| within half a pixel of rounding in either length.
      EXPECT_LE(std::abs(r.width * 3 - r.height * 4), 2);
      EXPECT_LE(std::abs((w - r.x - r.width) - r.x), 1);
      EXPECT_LE(std::abs((h - r.y - r.height) - r.y), 1);
    }
  }
}

// A rectangle that a wrong letterbox could give: one reaching past any edge,
// empty, or placed before the start, is refused; one that fits gives its
// first pixel and keeps the surface's rows.
TEST(AreaOf, RefusesARectangleOutsideTheSurfaceAndPlacesOneInside) {
  std::vector<std::uint8_t> bytes(std::size_t(120) * 4 * 90);
  const PixelSurface surface{bytes.data(), 100, 90, 120 * 4, 4};
  const struct {
    PixelRect rect;
    bool fits;
  } cases[] = {
      {{0, 0, 100, 90}, true},          {{10, 5, 90, 85}, true},  {{99, 89, 1, 1}, true},
      {{1, 0, 100, 90}, false},         {{0, 1, 100, 90}, false}, {{-1, 0, 10, 10}, false},
      {{0, -1, 10, 10}, false},         {{0, 0, 0, 10}, false},   {{0, 0, 10, 0}, false},
      {{0, 0, 101, 1}, false},          {{0, 0, 1, 91}, false},   {{2147483600, 0, 100, 1}, false},
      {{0, 2147483600, 1, 100}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.rect.x << "," << c.rect.y << " " << c.rect.width << " x " << c.rect.height);
    const auto area = areaOf(surface, c.rect);
    ASSERT_EQ(area.has_value(), c.fits);
    if (!area) continue;
    EXPECT_EQ(area->pixels, bytes.data() + c.rect.y * surface.pitch + c.rect.x * 4);
    EXPECT_EQ(area->width, c.rect.width);
    EXPECT_EQ(area->height, c.rect.height);
    EXPECT_EQ(area->pitch, surface.pitch);
  }
}

TEST(AreaOf, RefusesASurfaceWhoseRowsOverlapOrThatHasNoPixels) {
  std::vector<std::uint8_t> bytes(4096);
  const PixelRect all{0, 0, 10, 10};
  EXPECT_FALSE(areaOf({bytes.data(), 10, 10, 39, 4}, all));  // rows narrower than their pixels
  EXPECT_FALSE(areaOf({nullptr, 10, 10, 40, 4}, all));
  EXPECT_FALSE(areaOf({bytes.data(), 10, 10, 40, 0}, all));
  EXPECT_TRUE(areaOf({bytes.data(), 10, 10, 40, 4}, all));
}

}  // namespace
}  // namespace pelmorin
