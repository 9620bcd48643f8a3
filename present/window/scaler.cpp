#include "present/window/scaler.h"

#include <algorithm>
#include <cstring>

namespace pelmorin {
namespace {

constexpr std::uint32_t evenChannels = 0x00FF00FFu;
constexpr std::uint32_t halfUnit = 0x00800080u;  // rounds both channels of a pair

// Two colours mixed channel by channel, `weight` of the first out of 256;
// pairs of channels are worked 16 bits apart so none spills into the next.
inline std::uint32_t blend(std::uint32_t first, std::uint32_t second, std::uint32_t weight) {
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
  firstTap.reserve(std::size_t(outputCount) + 1);
  for (int output = 0; output < outputCount; ++output) {
    const std::int64_t start = output * span;
    const std::int64_t end = start + span;
    for (std::int64_t source = start / outputCount; source * outputCount < end; ++source) {
      const std::int64_t from = std::max(start, source * outputCount) - start;
      const std::int64_t to = std::min(end, (source + 1) * outputCount) - start;
      const int weight = rounded(to) - rounded(from);
      if (weight > 0) tapList.push_back({int(source), weight});
    }
    firstTap.push_back(int(tapList.size()));
  }
}

void WindowScaler::configure(int width, int height, const PackedPalette& palette) {
  columns = ScaleAxis(screenWidth, width);
  rows = ScaleAxis(screenHeight, height);
  colours = palette;
  scaledRows.assign(std::size_t(columns.outputCount()) * screenHeight, 0);
  whole = true;
}

void WindowScaler::scaleRow(const Picture& picture, int sourceRow) {
  const std::uint8_t* source = &picture.pixels[std::size_t(sourceRow) * screenWidth];
  std::uint32_t* out = &scaledRows[std::size_t(sourceRow) * columns.outputCount()];
  const auto colourOf = [&](int x) { return colours[source[x] & 0x0F]; };
  for (int x = 0; x < columns.outputCount(); ++x) {
    const auto taps = columns.taps(x);
    if (taps.size() == 1) {
      out[x] = colourOf(taps[0].source);
    } else if (taps.size() == 2) {
      out[x] =
          blend(colourOf(taps[0].source), colourOf(taps[1].source), std::uint32_t(taps[0].weight));
    } else {
      out[x] = mix(taps, colourOf);
    }
  }
}

std::array<bool, screenHeight> WindowScaler::scaleChangedRows(const Picture& picture) {
  std::array<bool, screenHeight> changed{};
  for (int y = 0; y < screenHeight; ++y) {
    const std::size_t at = std::size_t(y) * screenWidth;
    changed[y] = whole || std::memcmp(&picture.pixels[at], &previous.pixels[at], screenWidth) != 0;
    if (changed[y]) scaleRow(picture, y);
  }
  previous = picture;
  whole = false;
  return changed;
}

void WindowScaler::writeOutputRow(int y, std::uint32_t* out) const {
  const int width = columns.outputCount();
  const auto rowOf = [&](int sourceRow) { return &scaledRows[std::size_t(sourceRow) * width]; };
  const auto taps = rows.taps(y);
  if (taps.size() == 1) {
    std::memcpy(out, rowOf(taps[0].source), std::size_t(width) * sizeof *out);
  } else if (taps.size() == 2) {
    const std::uint32_t* above = rowOf(taps[0].source);
    const std::uint32_t* below = rowOf(taps[1].source);
    const auto weight = std::uint32_t(taps[0].weight);
    for (int x = 0; x < width; ++x) out[x] = blend(above[x], below[x], weight);
  } else {
    for (int x = 0; x < width; ++x)
      out[x] = mix(taps, [&](int sourceRow) { return rowOf(sourceRow)[x]; });
  }
}

std::vector<RowBand> WindowScaler::draw(const Picture& picture, void* destination, int pitch) {
  const std::array<bool, screenHeight> changed = scaleChangedRows(picture);
  std::vector<RowBand> bands;
  for (int y = 0; y < rows.outputCount(); ++y) {
    const auto taps = rows.taps(y);
    if (std::none_of(taps.begin(), taps.end(),
                     [&](const ScaleTap& tap) { return changed[tap.source]; }))
      continue;
    writeOutputRow(y, reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(destination) +
                                                       std::ptrdiff_t(y) * pitch));
    if (!bands.empty() && bands.back().first + bands.back().count == y) ++bands.back().count;
    else bands.push_back({y, 1});
  }
  return bands;
}

}  // namespace pelmorin
