#include "present/scale/scaler.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pelmorin {
namespace {

constexpr std::uint32_t opaque = 0xFF000000u;
constexpr std::uint32_t sentinel = 0x12345678u;

// The palette as the window surface would have it, alpha set, so a blend
// that spilled from one channel into the next would show in the alpha.
PackedPalette opaquePalette() {
  PackedPalette palette{};
  for (int i = 0; i < 16; ++i) palette[i] = opaque | paletteRgb[i];
  return palette;
}

int channel(std::uint32_t colour, int shift) { return int((colour >> shift) & 0xFF); }

// A destination with spare bytes after every row that nobody may touch.
struct Destination {
  static constexpr int spare = 16;
  Destination(int columns, int rows)
      : width(columns), height(rows), pixels(std::size_t(columns + spare) * rows, sentinel) {}
  int pitch() const { return (width + spare) * 4; }
  std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * (width + spare) + x]; }
  void fill(std::uint32_t value) { std::fill(pixels.begin(), pixels.end(), value); }
  bool rowUntouched(int y) const {
    for (int x = 0; x < width + spare; ++x) {
      if (pixels[std::size_t(y) * (width + spare) + x] != sentinel) return false;
    }
    return true;
  }
  int width;
  int height;
  std::vector<std::uint32_t> pixels;
};

class ScaledPicture : public ::testing::Test {
 protected:
  std::vector<ScaledArea> drawAt(int width, int height, const Picture& shown) {
    scaler.configure(width, height, opaquePalette());
    destination = std::make_unique<Destination>(width, height);
    return draw(shown);
  }
  std::vector<ScaledArea> draw(const Picture& shown) {
    return scaler.draw(shown, destination->pixels.data(), destination->pitch());
  }
  WindowScaler scaler;
  std::unique_ptr<Destination> destination;
};

// Every output pixel's weights add up to one whole pixel and come in source
// order; an enlarged axis never mixes more than two. Unless shrunk so far
// that a source pixel's share rounds to nothing (640 into one pixel), every
// source pixel is used and each output pixel takes neighbouring ones.
TEST(ScaleAxis, WeightsAreWholeOrderedAndAtMostTwoWhenEnlarging) {
  const int sizes[][2] = {{640, 640}, {640, 1280}, {640, 1440}, {640, 1920}, {640, 2560},
                          {200, 480}, {200, 960},  {200, 1080}, {200, 1440}, {200, 201},
                          {640, 100}, {200, 7},    {640, 1}};
  for (const auto& [source, output] : sizes) {
    SCOPED_TRACE(::testing::Message() << source << " -> " << output);
    const ScaleAxis axis(source, output);
    const bool everySourceCounts = output * 8 >= source;
    ASSERT_EQ(axis.outputCount(), output);
    int previousLast = 0;
    for (int i = 0; i < output; ++i) {
      const auto taps = axis.taps(i);
      ASSERT_FALSE(taps.empty());
      if (output >= source) {
        EXPECT_LE(taps.size(), 2u) << "output " << i;
      }
      int sum = 0;
      for (std::size_t t = 0; t < taps.size(); ++t) {
        EXPECT_GT(taps[t].weight, 0);
        if (t > 0 && everySourceCounts) {
          EXPECT_EQ(taps[t].source, taps[t - 1].source + 1);
        }
        if (t > 0) {
          EXPECT_GT(taps[t].source, taps[t - 1].source);
        }
        sum += taps[t].weight;
      }
      EXPECT_EQ(sum, fullWeight) << "output " << i;
      EXPECT_GE(taps.front().source, previousLast);
      if (everySourceCounts) {
        EXPECT_LE(taps.front().source, previousLast + 1) << "a source pixel left out";
      }
      previousLast = taps.back().source;
      EXPECT_LT(previousLast, source);
    }
    if (everySourceCounts) {
      EXPECT_EQ(axis.taps(0).front().source, 0);
      EXPECT_EQ(axis.taps(output - 1).back().source, source - 1);
    }
  }
}

TEST(ScaleAxis, WholeFactorsNeverBlend) {
  for (const int factor : {1, 2, 3, 4}) {
    const ScaleAxis axis(640, 640 * factor);
    for (int i = 0; i < 640 * factor; ++i) {
      const auto taps = axis.taps(i);
      ASSERT_EQ(taps.size(), 1u) << factor << "x, output " << i;
      EXPECT_EQ(taps[0], (ScaleTap{i / factor, fullWeight}));
    }
  }
}

TEST_F(ScaledPicture, ASolidPictureStaysSolid) {
  // clang-format off
  const int sizes[][2] = {{640, 480}, {1280, 960}, {1920, 1440}, {1440, 1080}, {1001, 750},
                          {320, 240}, {3, 2}};
  // clang-format on
  for (const std::uint8_t colour : {std::uint8_t(0), std::uint8_t(6), std::uint8_t(15)}) {
    Picture solid;
    solid.pixels.fill(colour);
    for (const auto& [width, height] : sizes) {
      SCOPED_TRACE(::testing::Message() << width << " x " << height << ", colour " << int(colour));
      drawAt(width, height, solid);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          ASSERT_EQ(destination->at(x, y), opaque | paletteRgb[colour]) << x << ", " << y;
        }
        for (int x = width; x < width + Destination::spare; ++x) {
          ASSERT_EQ(destination->at(x, y), sentinel) << "past the row end at " << y;
        }
      }
    }
  }
}

// One white source row (or column) on black: the brightness it leaves along
// the output axis is its coverage there. Every source line must get the
// same height to within one pixel, with at most one blended pixel at each
// of its edges.
struct EvenLinesCase {
  int width;
  int height;
};

void PrintTo(const EvenLinesCase& c, std::ostream* out) { *out << c.width << " x " << c.height; }

class EvenLines : public ScaledPicture, public ::testing::WithParamInterface<EvenLinesCase> {
 protected:
  void expectEven(int sourceCount, int outputCount, int source,
                  const std::vector<double>& coverage) {
    SCOPED_TRACE(::testing::Message() << "source line " << source);
    const double share = double(outputCount) / sourceCount;
    double total = 0;
    int majority = 0;
    int full = 0;
    int partial = 0;
    int firstLit = -1;
    int lastLit = -1;
    for (int i = 0; i < outputCount; ++i) {
      const double c = coverage[i];
      if (c <= 0) continue;
      if (firstLit < 0) firstLit = i;
      lastLit = i;
      total += c;
      if (c > 0.5) ++majority;
      if (c >= 1) ++full;
      else ++partial;
    }
    EXPECT_NEAR(total, share, 0.02);
    EXPECT_GE(majority, int(std::floor(share)));
    EXPECT_LE(majority, int(std::ceil(share)));
    EXPECT_LE(partial, 2);
    EXPECT_EQ(lastLit - firstLit + 1, full + partial) << "lit lines are not together";
  }
};

TEST_P(EvenLines, EverySourceRowGetsTheSameHeight) {
  const auto [width, height] = GetParam();
  Picture picture;
  drawAt(width, height, picture);
  for (int row = 0; row < screenHeight; ++row) {
    if (row > 0) std::fill_n(&picture.at(0, row - 1), screenWidth, 0);
    std::fill_n(&picture.at(0, row), screenWidth, 15);
    draw(picture);
    std::vector<double> coverage(height);
    for (int y = 0; y < height; ++y)
      coverage[y] = channel(destination->at(width / 2, y), 0) / 255.0;
    expectEven(screenHeight, height, row, coverage);
  }
}

TEST_P(EvenLines, EverySourceColumnGetsTheSameWidth) {
  const auto [width, height] = GetParam();
  Picture picture;
  drawAt(width, height, picture);
  for (int column = 0; column < screenWidth; column += 5) {
    picture.pixels.fill(0);
    for (int y = 0; y < screenHeight; ++y) picture.at(column, y) = 15;
    draw(picture);
    std::vector<double> coverage(width);
    for (int x = 0; x < width; ++x)
      coverage[x] = channel(destination->at(x, height / 2), 8) / 255.0;
    expectEven(screenWidth, width, column, coverage);
  }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, EvenLines,
                         ::testing::Values(EvenLinesCase{640, 480}, EvenLinesCase{1280, 960},
                                           EvenLinesCase{1920, 1440}, EvenLinesCase{1440, 1080},
                                           EvenLinesCase{1001, 750}),
                         [](const auto& test) {
                           return std::to_string(test.param.width) + "x" +
                                  std::to_string(test.param.height);
                         });

// At exactly 1 x 2.4 (640 x 480), rows of alternating colours: every output
// row is even across, and only those where two source rows meet are mixed.
TEST_F(ScaledPicture, RowsAtOneByTwoPointFourMixOnlyWhereTheyMeet) {
  Picture picture;
  for (int y = 0; y < screenHeight; ++y)
    std::fill_n(&picture.at(0, y), screenWidth, y % 2 ? 15 : 0);
  drawAt(640, 480, picture);
  // Output rows of one source row each come out pure; between them, one
  // grey row where the two shares meet.
  int pure = 0;
  for (int y = 0; y < 480; ++y) {
    const int level = channel(destination->at(0, y), 16);
    if (level == 0 || level == 255) ++pure;
    EXPECT_EQ(destination->at(0, y), destination->at(639, y)) << "row " << y << " is not even";
  }
  // 200 rows meet at 199 boundaries; 39 of those (every fifth, at 12, 24
  // ...) fall exactly on an output row edge and mix nothing.
  EXPECT_EQ(480 - pure, 199 - 39);
}

TEST_F(ScaledPicture, ThreeTimesAcrossHasNoBlendedColumns) {
  Picture picture;
  for (int y = 0; y < screenHeight; ++y) {
    for (int x = 0; x < screenWidth; ++x) picture.at(x, y) = std::uint8_t((x * 7 + 1) % 16);
  }
  drawAt(1920, 1440, picture);
  for (const int y : {0, 7, 719, 1439}) {
    for (int x = 0; x < 1920; ++x) {
      ASSERT_EQ(destination->at(x, y), opaque | paletteRgb[picture.at(x / 3, 0)])
          << "column " << x << ", row " << y;
    }
  }
}

// A boundary inside an output pixel mixes its two neighbours by the share of
// the pixel each covers, channel by channel.
struct BoundaryCase {
  int width;
  int height;
  bool across;   // the boundary runs between columns, not rows
  int boundary;  // first source line of the second colour
  int output;    // the output line the boundary falls in
  double share;  // of that output line covered by the first colour
};

TEST_F(ScaledPicture, ABoundaryPixelMixesItsNeighboursByTheCoveredShare) {
  // clang-format off
  const BoundaryCase cases[] = {
      {1440, 1080, true, 1, 2, 0.25},     // 2.25 across: the edge at 2.25
      {960, 720, true, 1, 1, 0.5},        // 1.5 across: the edge at 1.5
      {960, 720, true, 3, 4, 0.5},        // the edge at 4.5
      {640, 480, false, 1, 2, 0.4},       // 2.4 down: the edge at 2.4
      {640, 480, false, 2, 4, 0.8},       // the edge at 4.8
      {1280, 960, false, 1, 4, 0.8},      // 4.8 down
      {1920, 1080, false, 4, 21, 0.6},    // 5.4 down: the edge at 21.6
  };
  // clang-format on
  const std::uint8_t first = 12;  // light red
  const std::uint8_t second = 3;  // cyan
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << ", edge before "
                                      << c.boundary << (c.across ? " across" : " down"));
    Picture picture;
    for (int y = 0; y < screenHeight; ++y) {
      for (int x = 0; x < screenWidth; ++x) {
        picture.at(x, y) = (c.across ? x : y) < c.boundary ? first : second;
      }
    }
    drawAt(c.width, c.height, picture);
    const std::uint32_t got =
        c.across ? destination->at(c.output, 0) : destination->at(0, c.output);
    for (const int shift : {0, 8, 16}) {
      const double expected = c.share * channel(paletteRgb[first], shift) +
                              (1 - c.share) * channel(paletteRgb[second], shift);
      EXPECT_NEAR(channel(got, shift), expected, 1.0) << "channel at bit " << shift;
    }
    EXPECT_EQ(channel(got, 24), 0xFF) << "alpha";
    // Its neighbours are pure.
    const auto pureAt = [&](int line) {
      return c.across ? destination->at(line, 0) : destination->at(0, line);
    };
    EXPECT_EQ(pureAt(c.output - 1), opaque | paletteRgb[first]);
    EXPECT_EQ(pureAt(c.output + 1), opaque | paletteRgb[second]);
  }
}

TEST_F(ScaledPicture, AWholeDrawAfterEveryConfigureOrInvalidate) {
  Picture picture;
  EXPECT_EQ(drawAt(640, 480, picture), (std::vector<ScaledArea>{{0, 0, 640, 480}}));
  EXPECT_TRUE(draw(picture).empty());
  scaler.invalidate();
  EXPECT_EQ(draw(picture), (std::vector<ScaledArea>{{0, 0, 640, 480}}));
  EXPECT_EQ(drawAt(1280, 960, picture), (std::vector<ScaledArea>{{0, 0, 1280, 960}}));
  EXPECT_EQ(scaler.width(), 1280);
  EXPECT_EQ(scaler.height(), 960);
}

TEST_F(ScaledPicture, AnUnchangedPictureWritesNothing) {
  Picture picture;
  picture.at(100, 50) = 9;
  drawAt(1280, 960, picture);
  destination->fill(sentinel);
  EXPECT_TRUE(draw(picture).empty());
  for (int y = 0; y < 960; ++y) ASSERT_TRUE(destination->rowUntouched(y)) << "row " << y;
}

// Changed pixels: only the output pixels that cover them are written, and
// the areas reported reach over them; the rest of the destination is left
// alone, between changed spans of one row too.
struct DirtyCase {
  int width;
  int height;
  std::vector<std::pair<int, int>> changed;  // picture column, row
  std::vector<ScaledArea> expected;
  std::vector<ColumnSpan> writtenColumns;  // in every row of the areas
};

TEST_F(ScaledPicture, OnlyPixelsCoveringChangedPicturePixelsAreWritten) {
  // clang-format off
  const DirtyCase cases[] = {
      {640, 480, {{321, 0}}, {{321, 0, 1, 3}}, {{321, 321}}},        // rows [0, 2.4)
      {640, 480, {{321, 1}}, {{321, 2, 1, 3}}, {{321, 321}}},        // [2.4, 4.8)
      {640, 480, {{321, 2}}, {{321, 4, 1, 4}}, {{321, 321}}},        // [4.8, 7.2)
      {640, 480, {{321, 199}}, {{321, 477, 1, 3}}, {{321, 321}}},    // [477.6, 480)
      {1280, 960, {{321, 0}}, {{642, 0, 2, 5}}, {{642, 643}}},       // [0, 4.8)
      {1280, 960, {{321, 0}, {321, 1}}, {{642, 0, 2, 10}}, {{642, 643}}},  // rows join
      {1280, 960, {{321, 0}, {321, 100}}, {{642, 0, 2, 5}, {642, 480, 2, 5}}, {{642, 643}}},
      {1920, 1440, {{321, 10}}, {{963, 72, 3, 8}}, {{963, 965}}},    // [72, 79.2)
      // Far apart in one row: one area, two spans written.
      {1280, 960, {{10, 50}, {600, 50}}, {{20, 240, 1182, 5}}, {{20, 21}, {1200, 1201}}},
      // Close together: scaled as one span.
      {1280, 960, {{10, 50}, {13, 50}}, {{20, 240, 8, 5}}, {{20, 27}}},
      // Columns [1.5625, 3.125) and rows [0, 3.75): blended at either end.
      {1000, 750, {{1, 0}}, {{1, 0, 3, 4}}, {{1, 3}}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.width << " x " << c.height << ", first changed " << c.changed.front().first
                 << ", " << c.changed.front().second);
    Picture picture;
    drawAt(c.width, c.height, picture);
    destination->fill(sentinel);
    for (const auto& [x, y] : c.changed) picture.at(x, y) = 14;
    EXPECT_EQ(draw(picture), c.expected);
    for (int y = 0; y < c.height; ++y) {
      const bool inArea =
          std::any_of(c.expected.begin(), c.expected.end(),
                      [&](const ScaledArea& a) { return y >= a.y && y < a.y + a.height; });
      for (int x = 0; x < c.width + Destination::spare; ++x) {
        const bool written =
            inArea && std::any_of(c.writtenColumns.begin(), c.writtenColumns.end(),
                                  [&](const ColumnSpan& s) { return x >= s.first && x <= s.last; });
        ASSERT_EQ(
            destination->pixels[std::size_t(y) * (c.width + Destination::spare) + x] != sentinel,
            written)
            << "pixel " << x << ", " << y;
      }
    }
    EXPECT_EQ(scaler.drawn(), picture);
  }
}

// The cache of scaled rows follows the picture: a row changed and changed
// back comes out as it was, and a redraw from scratch matches the pieces.
TEST_F(ScaledPicture, DrawingByPiecesMatchesAWholeDraw) {
  // Enlarged, at whole and uneven factors, and shrunk.
  for (const auto& [width, height] :
       {std::pair{1440, 1080}, {1366, 1025}, {1280, 960}, {1920, 1080}, {300, 100}, {7, 3}}) {
    SCOPED_TRACE(::testing::Message() << width << " x " << height);
    Picture picture;
    for (int y = 0; y < screenHeight; ++y) {
      for (int x = 0; x < screenWidth; ++x) picture.at(x, y) = std::uint8_t((x / 8 + y / 3) % 16);
    }
    drawAt(width, height, picture);
    for (int step = 0; step < 20; ++step) {
      // A few pixels a step, near and far from each other, some changed back.
      for (int i = 0; i < 1 + step % 5; ++i)
        picture.at((step * 97 + i * (step % 3 == 0 ? 3 : 211)) % screenWidth,
                   (step * 31 + i * 7) % screenHeight) = std::uint8_t((step + i) % 16);
      draw(picture);
    }
    const std::vector<std::uint32_t> pieces = destination->pixels;
    scaler.invalidate();
    destination->fill(sentinel);
    draw(picture);
    EXPECT_EQ(destination->pixels, pieces);
  }
}

// Rows that repeat the one above are left to a destination that can show one
// row in several places: a screen kept from the areas alone (repeats copied
// from their row) shows what a whole draw writes, and the repeated rows
// themselves are not written.
TEST_F(ScaledPicture, ARepeatedRowLeftUnwrittenIsShownFromTheRowItRepeats) {
  for (const auto& [width, height] :
       {std::pair{1280, 960}, {1920, 1080}, {1366, 1025}, {640, 480}}) {
    SCOPED_TRACE(::testing::Message() << width << " x " << height);
    Picture picture;
    for (int y = 0; y < screenHeight; ++y)
      for (int x = 0; x < screenWidth; ++x) picture.at(x, y) = std::uint8_t((x / 8 + y / 3) % 16);
    scaler.configure(width, height, opaquePalette(), true);
    destination = std::make_unique<Destination>(width, height);
    EXPECT_EQ(draw(picture), (std::vector<ScaledArea>{{0, 0, width, height}}));
    std::vector<std::uint32_t> screen = destination->pixels;
    const int stride = width + Destination::spare;
    bool repeated = false;
    for (int step = 0; step < 20; ++step) {
      // A whole band of rows now and then (as the scale's ticks change), and
      // single pixels.
      if (step % 4 == 0)
        for (int y = 95; y < 104; ++y)
          for (int x = step % 8; x < screenWidth; x += 8) picture.at(x, y) ^= 9;
      picture.at((step * 97) % screenWidth, (step * 31) % screenHeight) = std::uint8_t(step % 16);
      const std::vector<std::uint32_t> before = destination->pixels;
      for (const ScaledArea& area : draw(picture)) {
        for (int y = area.y; y < area.y + area.height; ++y) {
          const int from = area.repeatOf < 0 ? y : area.repeatOf;
          if (area.repeatOf >= 0) {
            repeated = true;
            ASSERT_LT(area.repeatOf, area.y);
            ASSERT_GE(area.width, narrowestLeftRepeat) << "a narrow repeat is copied";
            ASSERT_TRUE(std::equal(&before[std::size_t(y) * stride],
                                   &before[std::size_t(y + 1) * stride],
                                   &destination->pixels[std::size_t(y) * stride]))
                << "repeated row " << y << " was written";
          }
          std::copy_n(&destination->pixels[std::size_t(from) * stride + area.x], area.width,
                      &screen[std::size_t(y) * stride + area.x]);
        }
      }
    }
    EXPECT_TRUE(repeated);
    WindowScaler whole;
    whole.configure(width, height, opaquePalette());
    Destination expected(width, height);
    whole.draw(picture, expected.pixels.data(), expected.pitch());
    ASSERT_EQ(screen, expected.pixels);
    // Drawn whole again, the destination holds every row itself.
    scaler.invalidate();
    draw(picture);
    EXPECT_EQ(destination->pixels, expected.pixels);
  }
}

// Every output pixel, channel by channel: the picture row mixed across by
// the column taps and rounded, those rows mixed down by the row taps and
// rounded, worked out here one pixel at a time.
std::uint32_t expectedPixel(const Picture& picture, const ScaleAxis& columns, const ScaleAxis& rows,
                            int x, int y) {
  std::uint32_t result = 0;
  for (const int shift : {0, 8, 16, 24}) {
    int down = 128;
    for (const ScaleTap& row : rows.taps(y)) {
      int across = 128;
      for (const ScaleTap& column : columns.taps(x))
        across += column.weight *
                  channel(opaque | paletteRgb[picture.at(column.source, row.source) & 0x0F], shift);
      down += row.weight * (across >> 8);
    }
    result |= std::uint32_t(down >> 8) << shift;
  }
  return result;
}

TEST_F(ScaledPicture, EveryPixelIsItsTapsMixedAcrossThenDown) {
  // Whole factors across (with rows of one and of two picture rows), uneven
  // ones, and shrunk down and across.
  const int sizes[][2] = {{1280, 960},  {1920, 1080}, {1280, 200},
                          {1366, 1025}, {640, 150},   {500, 90}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(::testing::Message() << width << " x " << height);
    const ScaleAxis columns(screenWidth, width), rows(screenHeight, height);
    Picture picture;
    unsigned seed = 7;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (auto& pixel : picture.pixels) pixel = std::uint8_t(next() % 16);
    drawAt(width, height, picture);
    // Then a few changed pixels and a changed block, drawn over the first.
    for (int i = 0; i < 40; ++i)
      picture.at(int(next() % screenWidth), int(next() % screenHeight)) = 15;
    for (int y = 90; y < 110; ++y)
      for (int x = 300; x < 340; x += 3) picture.at(x, y) = std::uint8_t((x + y) % 16);
    draw(picture);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(destination->at(x, y), expectedPixel(picture, columns, rows, x, y))
            << "pixel " << x << ", " << y;
  }
}

// A surface smaller than the scaler was configured for (the letterbox and
// the surface disagreeing) is refused: nothing is written anywhere, and the
// draw it owed is still owed to the next surface that fits.
TEST_F(ScaledPicture, ASurfaceSmallerThanTheConfiguredSizeIsRefusedNotWrittenThrough) {
  Picture picture;
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = std::uint8_t(i % 16);
  scaler.configure(800, 600, opaquePalette());
  const struct {
    int width, height, pitchPixels;
  } small[] = {{799, 600, 800}, {800, 599, 800}, {800, 600, 799}, {1, 1, 1}};
  for (const auto& s : small) {
    SCOPED_TRACE(::testing::Message()
                 << s.width << " x " << s.height << " pitch " << s.pitchPixels);
    std::vector<std::uint32_t> pixels(std::size_t(s.pitchPixels) * s.height + 64, sentinel);
    const PixelSurface target{reinterpret_cast<std::uint8_t*>(pixels.data()), s.width, s.height,
                              s.pitchPixels * 4, 4};
    EXPECT_TRUE(scaler.draw(picture, target).empty());
    EXPECT_TRUE(
        std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p == sentinel; }));
  }
  std::vector<std::uint32_t> pixels(std::size_t(800) * 600, sentinel);
  const PixelSurface fits{reinterpret_cast<std::uint8_t*>(pixels.data()), 800, 600, 800 * 4, 4};
  EXPECT_EQ(scaler.draw(picture, fits), (std::vector<ScaledArea>{{0, 0, 800, 600}}));
  EXPECT_TRUE(
      std::none_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p == sentinel; }));
}

}  // namespace
}  // namespace pelmorin
