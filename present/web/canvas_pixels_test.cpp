/*
 * Feeds pictures to a CanvasPixels and checks the bytes and the row span that come back. The
 * second test reuses one picture and one canvas throughout, so each expected span depends on the
 * update before it.
 */
#include "present/web/canvas_pixels.h"

#include <gtest/gtest.h>

namespace pelmorin {
namespace {

struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

Rgba pixelAt(const CanvasPixels& canvas, int x, int y) {
  const std::uint8_t* p = canvas.rgba() + (y * screenWidth + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(CanvasPixels, EveryColourIsThePalettesExactRgbAndOpaque) {
  Picture picture;
  // Each colour gets a row and column of its own; the last, 15, lands at (600, 180), still inside
  // the picture.
  for (int colour = 0; colour < 16; ++colour) picture.at(colour * 40, colour * 12) = colour;
  CanvasPixels canvas;
  canvas.update(picture);
  // clang-format off
  const Rgba expected[16] = {
      {0, 0, 0, 255},       {0, 0, 170, 255},     {0, 170, 0, 255},     {0, 170, 170, 255},
      {170, 0, 0, 255},     {170, 0, 170, 255},   {170, 85, 0, 255},    {170, 170, 170, 255},
      {85, 85, 85, 255},    {85, 85, 255, 255},   {85, 255, 85, 255},   {85, 255, 255, 255},
      {255, 85, 85, 255},   {255, 85, 255, 255},  {255, 255, 85, 255},  {255, 255, 255, 255}};
  // clang-format on
  for (int colour = 0; colour < 16; ++colour)
    EXPECT_EQ(pixelAt(canvas, colour * 40, colour * 12), expected[colour]) << colour;
  EXPECT_EQ(pixelAt(canvas, 639, 199), (Rgba{0, 0, 0, 255}));
}

TEST(CanvasPixels, HandsOnOnlyTheRowsThatChanged) {
  Picture picture;
  CanvasPixels canvas;
  const CanvasPixels::Rows all = canvas.update(picture);
  EXPECT_EQ(all.first, 0);
  EXPECT_EQ(all.count, screenHeight);
  // The same picture again matches the kept copy in every row.
  EXPECT_EQ(canvas.update(picture).count, 0);

  // Set lower row first, yet the span starts at row 5: rows are scanned from the top. Rows 6 to 8
  // are inside it though unchanged.
  picture.at(3, 9) = 13;
  picture.at(600, 5) = 9;
  const CanvasPixels::Rows changed = canvas.update(picture);
  EXPECT_EQ(changed.first, 5);
  EXPECT_EQ(changed.count, 5);
  EXPECT_EQ(pixelAt(canvas, 3, 9), (Rgba{255, 85, 255, 255}));

  // Back to black is a change too.
  picture.at(3, 9) = 0;
  // Row 5 still holds its colour 9 and was converted last time, so only row 9 differs now.
  const CanvasPixels::Rows erased = canvas.update(picture);
  EXPECT_EQ(erased.first, 9);
  EXPECT_EQ(erased.count, 1);
  EXPECT_EQ(pixelAt(canvas, 3, 9), (Rgba{0, 0, 0, 255}));
}

}  // namespace
}  // namespace pelmorin
