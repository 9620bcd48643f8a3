// The picture scaled to its rectangle in a window or on a screen by area sampling: each
// output pixel takes the colours of the picture pixels it covers by the
// share it covers of each. Enlarged, an output pixel straddles at most one
// boundary, so the edges stay crisp (one blended pixel between picture
// pixels) and every picture row gets the same height to within a pixel.
// Only the output pixels that depend on picture pixels changed since the
// previous draw are written (column spans within rows), so an unchanged
// picture costs one comparison a row and a frame of the chart a few
// thousand pixels.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/picture.h"
#include "present/scale/geometry.h"

namespace pelmorin {

// How much of one source pixel an output pixel covers, out of `fullWeight`.
struct ScaleTap {
  int source = 0;
  int weight = 0;
  bool operator==(const ScaleTap&) const = default;
};

inline constexpr int fullWeight = 256;

// The taps of every output pixel along one axis, in source order; each
// output pixel's weights add up to exactly `fullWeight`.
class ScaleAxis {
 public:
  ScaleAxis() = default;
  ScaleAxis(int sourceCount, int outputCount);

  int outputCount() const { return int(firstTap_.size()) - 1; }
  std::span<const ScaleTap> taps(int output) const {
    return {tapList_.data() + firstTap_[output],
            std::size_t(firstTap_[output + 1] - firstTap_[output])};
  }

 private:
  std::vector<ScaleTap> tapList_;
  std::vector<int> firstTap_{0};
};

// Output pixels [x, x + width) of rows [y, y + height); with `repeatOf` set,
// rows the scaler left unwritten that are each equal to row `repeatOf`.
struct ScaledArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int repeatOf = -1;
  bool operator==(const ScaledArea&) const = default;
};

// Repeated rows narrower than this are copied all the same: sending a row
// from elsewhere costs the destination a request of its own, about as much
// as copying a kilobyte.
inline constexpr int narrowestLeftRepeat = 256;

// Output columns [first, last].
struct ColumnSpan {
  int first = 0;
  int last = 0;
};

// Colours are 32-bit values made of four 8-bit channels in whatever order
// the destination wants: blending works channel by channel, so the order
// never matters.
using PackedPalette = std::array<std::uint32_t, 16>;

class WindowScaler {
 public:
  // A new output size or palette: the next draw writes every row. With
  // `leaveRepeats`, later draws leave a row that repeats the one above it
  // unwritten (at least narrowestLeftRepeat wide) and report it as a repeat, for a destination that
  // can show one row in several places (a whole draw still writes every row).
  void configure(int width, int height, const PackedPalette& palette, bool leaveRepeats = false);
  // The next draw writes every row (the destination was lost or cleared).
  void invalidate() { whole_ = true; }

  // Writes the output pixels that changed since the previous draw into a
  // destination of `width` x `height` 32-bit pixels, `pitch` bytes apart,
  // and returns where, top to bottom: neighbouring changed rows joined in
  // one area as wide as their changed spans reach.
  std::vector<ScaledArea> draw(const Picture& picture, void* destination, int pitch);
  // The same into a surface of 32-bit pixels, refused (nothing written, no
  // areas, the next draw still owed whatever this one was) when the surface
  // is smaller than the configured size.
  std::vector<ScaledArea> draw(const Picture& picture, const PixelSurface& target);

  // The picture of the latest draw, to draw again after a resize.
  const Picture& drawn() const { return previous_; }
  int width() const { return columns_.outputCount(); }
  int height() const { return rows_.outputCount(); }

 private:
  // The first and last output column (row) that each picture column (row)
  // reaches.
  static std::vector<ColumnSpan> reachOf(const ScaleAxis& axis, int sourceCount);
  void scaleRow(const Picture& picture, int sourceRow, ColumnSpan span);
  // Scales the spans of the picture rows that differ from the previous
  // draw's, and keeps them (in output columns) in changedSpans_.
  void scaleChangedSpans(const Picture& picture);
  // Writes output row `y` if it takes from changed picture rows, and adds it
  // to the areas (`right`: one past the last column of the latest area).
  void drawRow(const Picture& picture, int y, void* destination, int pitch,
               std::vector<ScaledArea>& areas, int& right);
  void writeOutputSpans(int y, const std::vector<ColumnSpan>& spans, std::uint32_t* out) const;
  void writeWholeFactorSpans(const Picture& picture, int y, const std::vector<ColumnSpan>& spans,
                             std::uint32_t* out) const;

  ScaleAxis columns_;
  ScaleAxis rows_;
  PackedPalette colours_{};
  // Each picture row scaled across, in output colours (not needed when the
  // width is a whole multiple of the picture's).
  std::vector<std::uint32_t> scaledRows_;
  // The width a whole multiple of the picture's and no output row of more
  // than two picture rows: every output pixel is one of 16 x 16 mixes of
  // two colours, looked up by the pair of colour numbers, per row weight.
  int wholeFactor_ = 0;
  std::vector<std::array<std::uint32_t, 256>> pairTables_;
  std::vector<int> pairTableOfRow_;  // -1: a row of one picture row
  // Output rows made of the same picture rows by the same weights as the
  // row above them, so equal to it everywhere.
  std::vector<bool> sameAsAbove_;
  bool leaveRepeats_ = false;
  // In the draw under way: whether it writes every row, the latest row
  // drawn, and the latest row written.
  bool drawingWhole_ = false;
  int lastDrawnRow_ = -2;
  int lastWrittenRow_ = -1;
  std::vector<ColumnSpan> reach_, rowReach_;
  // Each output column's taps when it has one or two (the second's weight
  // the rest of fullWeight); a weight of 0 marks a column of more.
  struct ColumnTaps {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::uint32_t weight = 0;
  };
  std::vector<ColumnTaps> columnTaps_;
  // Per picture row, the output columns that changed in this draw.
  std::array<std::vector<ColumnSpan>, screenHeight> changedSpans_;
  std::vector<ColumnSpan> rowSpans_, mergedSpans_;  // one output row's, merged
  Picture previous_;
  bool whole_ = true;
};

}  // namespace pelmorin
