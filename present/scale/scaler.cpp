#include "present/scale/scaler.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <limits>

namespace pelmorin {
namespace {

constexpr std::uint32_t evenChannels = 0x00FF00FFu;
constexpr std::uint32_t halfUnit = 0x00800080u;  // rounds both channels of a pair

// Two colours mixed channel by channel, `weight` of the first out of 256;
// pairs of channels are worked 16 bits apart so none spills into the next.
inline std::uint32_t blend(std::uint32_t first, std::uint32_t second, std::uint32_t weight) {
  // Most neighbours have one colour, which any weights give back exactly.
  if (first == second) return first;
  const std::uint32_t rest = fullWeight - weight;
  const std::uint32_t even =
      (((first & evenChannels) * weight + (second & evenChannels) * rest + halfUnit) >> 8) &
      evenChannels;
  const std::uint32_t odd =
      (((first >> 8) & evenChannels) * weight + ((second >> 8) & evenChannels) * rest + halfUnit) &
      ~evenChannels;
  return even | odd;
}

// Any number of colours mixed by weights adding up to 256 (a shrunk picture).
template <typename ColourOf>
std::uint32_t mix(std::span<const ScaleTap> taps, ColourOf colourOf) {
  std::uint32_t even = halfUnit;
  std::uint32_t odd = halfUnit;
  for (const ScaleTap& tap : taps) {
    const std::uint32_t colour = colourOf(tap.source);
    even += (colour & evenChannels) * std::uint32_t(tap.weight);
    odd += ((colour >> 8) & evenChannels) * std::uint32_t(tap.weight);
  }
  return ((even >> 8) & evenChannels) | (odd & ~evenChannels);
}

}  // namespace

// In units where a source pixel is outputCount long and an output pixel
// sourceCount long, both axes are whole numbers and the overlaps are exact.
// Weights are the rounded running total's steps, so they always add up to
// fullWeight; a share too small to round to a step is left out.
ScaleAxis::ScaleAxis(int sourceCount, int outputCount) {
  sourceCount = std::max(1, sourceCount);
  outputCount = std::max(1, outputCount);
  const std::int64_t span = sourceCount;
  const auto rounded = [&](std::int64_t covered) {
    return int((covered * fullWeight + span / 2) / span);
  };
  firstTap_.reserve(std::size_t(outputCount) + 1);
  for (int output = 0; output < outputCount; ++output) {
    const std::int64_t start = output * span;
    const std::int64_t end = start + span;
    for (std::int64_t source = start / outputCount; source * outputCount < end; ++source) {
      const std::int64_t from = std::max(start, source * outputCount) - start;
      const std::int64_t to = std::min(end, (source + 1) * outputCount) - start;
      const int weight = rounded(to) - rounded(from);
      if (weight > 0) tapList_.push_back({int(source), weight});
    }
    firstTap_.push_back(int(tapList_.size()));
  }
}

namespace {

// Changed runs of a picture row this close are scaled and written as one:
// a span costs more than a few unchanged pixels written again with their
// own colours (the scale's ticks change two pixels in every eight).
constexpr int joinGap = 4;

// Output pixels of a row that is a copy of one scaled picture row.
constexpr int copyGap = 16;

// Sorted spans with overlapping or touching ones joined.
void coalesce(std::vector<ColumnSpan>& spans) {
  std::size_t kept = 0;
  for (const ColumnSpan& span : spans) {
    if (kept > 0 && span.first <= spans[kept - 1].last + 1)
      spans[kept - 1].last = std::max(spans[kept - 1].last, span.last);
    else spans[kept++] = span;
  }
  spans.resize(kept);
}

std::uint64_t eightPixels(const std::uint8_t* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

}  // namespace

std::vector<ColumnSpan> WindowScaler::reachOf(const ScaleAxis& axis, int sourceCount) {
  std::vector<ColumnSpan> reached(std::size_t(sourceCount), {std::numeric_limits<int>::max(), -1});
  for (int x = 0; x < axis.outputCount(); ++x)
    for (const ScaleTap& tap : axis.taps(x)) {
      ColumnSpan& r = reached[std::size_t(tap.source)];
      r = {std::min(r.first, x), std::max(r.last, x)};
    }
  // A picture column too thin to weigh in anywhere (a much smaller output)
  // still marks the output column it lies in.
  for (int source = 0; source < sourceCount; ++source) {
    ColumnSpan& r = reached[std::size_t(source)];
    if (r.last < 0) {
      const int x = std::min(source * axis.outputCount() / sourceCount, axis.outputCount() - 1);
      r = {x, x};
    }
  }
  return reached;
}

void WindowScaler::configure(int width, int height, const PackedPalette& palette,
                             bool leaveRepeats) {
  leaveRepeats_ = leaveRepeats;
  columns_ = ScaleAxis(screenWidth, width);
  rows_ = ScaleAxis(screenHeight, height);
  colours_ = palette;
  const int outputRows = rows_.outputCount();
  sameAsAbove_.assign(std::size_t(outputRows), false);
  bool twoRowsAtMost = true;
  for (int y = 0; y < outputRows; ++y) {
    const auto taps = rows_.taps(y);
    twoRowsAtMost = twoRowsAtMost && taps.size() <= 2;
    if (y > 0) {
      const auto above = rows_.taps(y - 1);
      sameAsAbove_[std::size_t(y)] =
          std::equal(taps.begin(), taps.end(), above.begin(), above.end());
    }
  }
  wholeFactor_ = columns_.outputCount() % screenWidth == 0 && twoRowsAtMost
                     ? columns_.outputCount() / screenWidth
                     : 0;
  pairTables_.clear();
  pairTableOfRow_.assign(std::size_t(outputRows), -1);
  if (wholeFactor_ > 0) {
    std::vector<int> tableOfWeight(fullWeight + 1, -1);
    for (int y = 0; y < outputRows; ++y) {
      const auto taps = rows_.taps(y);
      if (taps.size() < 2) continue;
      int& table = tableOfWeight[std::size_t(taps[0].weight)];
      if (table < 0) {
        table = int(pairTables_.size());
        auto& pairs = pairTables_.emplace_back();
        for (std::size_t pair = 0; pair < pairs.size(); ++pair)
          pairs[pair] =
              blend(palette[pair >> 4], palette[pair & 0x0F], std::uint32_t(taps[0].weight));
      }
      pairTableOfRow_[std::size_t(y)] = table;
    }
  }
  scaledRows_.assign(wholeFactor_ > 0 ? 0 : std::size_t(columns_.outputCount()) * screenHeight, 0);
  reach_ = reachOf(columns_, screenWidth);
  rowReach_ = reachOf(rows_, screenHeight);
  columnTaps_.assign(std::size_t(columns_.outputCount()), {});
  for (int x = 0; x < columns_.outputCount(); ++x) {
    const auto taps = columns_.taps(x);
    if (taps.size() > 2) continue;
    ColumnTaps& c = columnTaps_[std::size_t(x)];
    c.first = std::uint16_t(taps[0].source);
    c.second = std::uint16_t(taps.size() == 2 ? taps[1].source : taps[0].source);
    c.weight = std::uint32_t(taps[0].weight);
  }
  whole_ = true;
}

void WindowScaler::scaleRow(const Picture& picture, int sourceRow, ColumnSpan span) {
  const std::uint8_t* source = &picture.pixels[std::size_t(sourceRow) * screenWidth];
  std::uint32_t* out = &scaledRows_[std::size_t(sourceRow) * columns_.outputCount()];
  const auto colourOf = [&](int x) { return colours_[source[x] & 0x0F]; };
  for (int x = span.first; x <= span.last; ++x) {
    const ColumnTaps& c = columnTaps_[std::size_t(x)];
    if (c.weight == fullWeight) {
      out[x] = colourOf(c.first);
    } else if (c.weight > 0) {
      out[x] = blend(colourOf(c.first), colourOf(c.second), c.weight);
    } else {
      out[x] = mix(columns_.taps(x), colourOf);
    }
  }
}

void WindowScaler::scaleChangedSpans(const Picture& picture) {
  const ColumnSpan everything{0, columns_.outputCount() - 1};
  for (int y = 0; y < screenHeight; ++y) {
    std::vector<ColumnSpan>& spans = changedSpans_[std::size_t(y)];
    spans.clear();
    const std::uint8_t* now = &picture.pixels[std::size_t(y) * screenWidth];
    std::uint8_t* before = &previous_.pixels[std::size_t(y) * screenWidth];
    if (whole_) {
      spans.push_back(everything);
    } else if (std::memcmp(now, before, screenWidth) != 0) {
      // The runs of changed pixels, eight at a time where nothing changed.
      int runFirst = -1, runLast = -1;
      for (int x = 0; x < screenWidth; x += 8) {
        const std::uint64_t differ = eightPixels(now + x) ^ eightPixels(before + x);
        if (differ == 0) continue;
        // The first and last changed pixel of the eight, by the byte order.
        const int low = std::countr_zero(differ) / 8, high = 7 - std::countl_zero(differ) / 8;
        const bool little = std::endian::native == std::endian::little;
        const int first = x + (little ? low : 7 - high), last = x + (little ? high : 7 - low);
        if (runFirst >= 0 && first - runLast > joinGap + 1) {
          spans.push_back({reach_[std::size_t(runFirst)].first, reach_[std::size_t(runLast)].last});
          runFirst = -1;
        }
        if (runFirst < 0) runFirst = first;
        runLast = last;
      }
      spans.push_back({reach_[std::size_t(runFirst)].first, reach_[std::size_t(runLast)].last});
      coalesce(spans);  // neighbouring runs may reach the same output column
    }
    if (wholeFactor_ == 0)
      for (const ColumnSpan& span : spans) scaleRow(picture, y, span);
    if (!spans.empty()) std::memcpy(before, now, screenWidth);
  }
  whole_ = false;
}

void WindowScaler::writeOutputSpans(int y, const std::vector<ColumnSpan>& spans,
                                    std::uint32_t* out) const {
  const int width = columns_.outputCount();
  const auto rowOf = [&](int sourceRow) { return &scaledRows_[std::size_t(sourceRow) * width]; };
  const auto taps = rows_.taps(y);
  // Most spans are a few pixels: copied in place, not through a call.
  if (taps.size() == 1) {
    // Copied a cache line at a time: the unchanged pixels between spans this
    // close cost less written again than a span of their own.
    const std::uint32_t* from = rowOf(taps[0].source);
    for (std::size_t i = 0; i < spans.size();) {
      const int first = spans[i].first;
      int last = spans[i].last;
      while (++i < spans.size() && spans[i].first - last <= copyGap) last = spans[i].last;
      std::memcpy(out + first, from + first, std::size_t(last - first + 1) * sizeof *out);
    }
  } else if (taps.size() == 2) {
    const std::uint32_t* above = rowOf(taps[0].source);
    const std::uint32_t* below = rowOf(taps[1].source);
    const auto weight = std::uint32_t(taps[0].weight);
    for (const ColumnSpan& span : spans)
      for (int x = span.first; x <= span.last; ++x) out[x] = blend(above[x], below[x], weight);
  } else {
    for (const ColumnSpan& span : spans)
      for (int x = span.first; x <= span.last; ++x)
        out[x] = mix(taps, [&](int sourceRow) { return rowOf(sourceRow)[x]; });
  }
}

// Straight from the picture's colour numbers: a picture pixel is `factor`
// output pixels across, and a row between two picture rows is the mix of
// the two, by a table of every pair.
void WindowScaler::writeWholeFactorSpans(const Picture& picture, int y,
                                         const std::vector<ColumnSpan>& spans,
                                         std::uint32_t* out) const {
  const int factor = wholeFactor_;
  const auto taps = rows_.taps(y);
  const std::uint8_t* upper = &picture.pixels[std::size_t(taps[0].source) * screenWidth];
  const auto put = [&](int x, std::uint32_t colour) {
    std::uint32_t* at = out + std::ptrdiff_t(x) * factor;
    if (factor == 2) {
      at[0] = colour;
      at[1] = colour;
    } else {
      std::fill_n(at, factor, colour);
    }
  };
  // The picture columns of a span, without dividing (the spans are whole
  // picture pixels wide).
  const auto sourceOf = [&](int column) { return int(columnTaps_[std::size_t(column)].first); };
  if (taps.size() == 1) {
    for (const ColumnSpan& span : spans)
      for (int x = sourceOf(span.first), last = sourceOf(span.last); x <= last; ++x)
        put(x, colours_[upper[x] & 0x0F]);
    return;
  }
  const std::uint8_t* lower = &picture.pixels[std::size_t(taps[1].source) * screenWidth];
  const auto& pairs = pairTables_[std::size_t(pairTableOfRow_[std::size_t(y)])];
  for (const ColumnSpan& span : spans)
    for (int x = sourceOf(span.first), last = sourceOf(span.last); x <= last; ++x)
      put(x, pairs[std::size_t((upper[x] & 0x0F) << 4 | (lower[x] & 0x0F))]);
}

std::vector<ScaledArea> WindowScaler::draw(const Picture& picture, const PixelSurface& target) {
  if (target.pixels == nullptr || target.bytesPerPixel != 4 || target.width < width() ||
      target.height < height() || target.pitch < width() * 4)
    return {};
  return draw(picture, target.pixels, target.pitch);
}

std::vector<ScaledArea> WindowScaler::draw(const Picture& picture, void* destination, int pitch) {
  drawingWhole_ = whole_;
  scaleChangedSpans(picture);
  std::vector<ScaledArea> areas;
  lastDrawnRow_ = -2;
  int right = 0;  // one past the last column of the area being gathered
  // Only the output rows that changed picture rows reach, each once.
  int y = 0;
  for (int sourceRow = 0; sourceRow < screenHeight; ++sourceRow) {
    if (changedSpans_[std::size_t(sourceRow)].empty()) continue;
    y = std::max(y, rowReach_[std::size_t(sourceRow)].first);
    for (; y <= rowReach_[std::size_t(sourceRow)].last; ++y)
      drawRow(picture, y, destination, pitch, areas, right);
  }
  return areas;
}

void WindowScaler::drawRow(const Picture& picture, int y, void* destination, int pitch,
                           std::vector<ScaledArea>& areas, int& right) {
  // The changed spans of the picture rows this output row takes from, in
  // order and joined (nearly always one row or two).
  const auto taps = rows_.taps(y);
  const std::vector<ColumnSpan>* only = nullptr;
  int rowsChanged = 0;
  for (const ScaleTap& tap : taps)
    if (!changedSpans_[std::size_t(tap.source)].empty()) {
      only = &changedSpans_[std::size_t(tap.source)];
      ++rowsChanged;
    }
  if (rowsChanged == 0) return;
  if (rowsChanged > 1) {
    rowSpans_.clear();
    for (const ScaleTap& tap : taps) {
      const auto& spans = changedSpans_[std::size_t(tap.source)];
      mergedSpans_.clear();
      std::merge(rowSpans_.begin(), rowSpans_.end(), spans.begin(), spans.end(),
                 std::back_inserter(mergedSpans_),
                 [](const ColumnSpan& a, const ColumnSpan& b) { return a.first < b.first; });
      rowSpans_.swap(mergedSpans_);
    }
    coalesce(rowSpans_);
    only = &rowSpans_;
  }
  const std::vector<ColumnSpan>& spans = *only;
  auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(destination) +
                                               std::ptrdiff_t(y) * pitch);
  const int left = spans.front().first;
  const int end = spans.back().last + 1;
  const bool repeat = y == lastDrawnRow_ + 1 && sameAsAbove_[std::size_t(y)];
  lastDrawnRow_ = y;
  if (repeat && leaveRepeats_ && !drawingWhole_ && end - left >= narrowestLeftRepeat) {
    if (!areas.empty() && areas.back().repeatOf == lastWrittenRow_ &&
        areas.back().y + areas.back().height == y && areas.back().x == left &&
        areas.back().width == end - left) {
      ++areas.back().height;
    } else {
      areas.push_back({left, y, end - left, 1, lastWrittenRow_});
    }
    return;
  }
  // A row equal to the one just drawn is copied whole across its spans: it
  // was equal to it between them too.
  if (repeat) {
    std::memcpy(out + left, reinterpret_cast<const std::uint8_t*>(out) - pitch + left * 4,
                std::size_t(end - left) * sizeof *out);
  } else if (wholeFactor_ > 0) {
    writeWholeFactorSpans(picture, y, spans, out);
  } else {
    writeOutputSpans(y, spans, out);
  }
  lastWrittenRow_ = y;
  if (!areas.empty() && areas.back().repeatOf < 0 && areas.back().y + areas.back().height == y) {
    ScaledArea& area = areas.back();
    ++area.height;
    right = std::max(right, end);
    area.x = std::min(area.x, left);
    area.width = right - area.x;
  } else {
    areas.push_back({left, y, end - left, 1});
    right = end;
  }
}

}  // namespace pelmorin
