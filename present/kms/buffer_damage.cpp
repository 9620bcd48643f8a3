/*
 * Each buffer's debt to the latest picture is kept as a list of changed rectangles, or as one flag
 * for the whole of it. drawn() adds to the debt of every buffer, and take() hands one buffer's
 * debt over and clears it. The caller must then really copy those areas, as copyAreas() does,
 * because they are not handed out again.
 */
#include "present/kms/buffer_damage.h"

#include <algorithm>
#include <cstring>

namespace pelmorin {

BufferDamage::BufferDamage(int buffers, int width, int height)
    : owed_(std::size_t(std::max(1, buffers))), width_(width), height_(height) {}

void BufferDamage::drawn(const std::vector<ScaledArea>& areas) {
  for (Owed& owed : owed_) {
    if (owed.whole) continue;
    for (const ScaledArea& area : areas)
      owed.areas.push_back({area.x, area.y, area.width, area.height});
    // The 257th area turns the list into the flag; from then on drawn() skips this buffer until
    // take() clears it.
    if (owed.areas.size() > mostAreas) {
      owed.whole = true;
      owed.areas.clear();
    }
  }
}

void BufferDamage::invalidate() {
  for (Owed& owed : owed_) {
    owed.whole = true;
    owed.areas.clear();
  }
}

std::vector<PixelRect> BufferDamage::take(int buffer) {
  if (buffer < 0 || std::size_t(buffer) >= owed_.size()) return {};
  Owed& owed = owed_[std::size_t(buffer)];
  std::vector<PixelRect> areas;
  if (owed.whole) areas.push_back({0, 0, width_, height_});
  else areas.swap(owed.areas);
  // Spelled out because a default Owed has `whole` set and would owe everything again.
  owed = {false, {}};
  // Two frames' areas overlap mostly: an area inside the one before it
  // (the same rows changed again) is copied once.
  std::stable_sort(areas.begin(), areas.end(),
                   [](const PixelRect& a, const PixelRect& b) { return a.y < b.y; });
  std::vector<PixelRect> kept;
  for (const PixelRect& area : areas) {
    // After {10, 40, 20, 5}, the area {12, 41, 5, 2} is dropped: 17 <= 30 and 43 <= 45.
    const bool inside = std::any_of(kept.begin(), kept.end(), [&](const PixelRect& k) {
      return area.x >= k.x && area.y >= k.y && area.x + area.width <= k.x + k.width &&
             area.y + area.height <= k.y + k.height;
    });
    if (!inside) kept.push_back(area);
  }
  return kept;
}

int copyAreas(const PixelSurface& from, const PixelSurface& to,
              const std::vector<PixelRect>& areas) {
  int refused = 0;
  for (const PixelRect& area : areas) {
    const auto source = areaOf(from, area);
    const auto target = areaOf(to, area);
    if (!source || !target || source->bytesPerPixel != target->bytesPerPixel) {
      ++refused;
      continue;
    }
    const std::size_t bytes = std::size_t(area.width) * std::size_t(source->bytesPerPixel);
    // Row by row, since the two surfaces may differ in pitch.
    for (int row = 0; row < area.height; ++row)
      std::memcpy(target->pixels + std::ptrdiff_t(row) * target->pitch,
                  source->pixels + std::ptrdiff_t(row) * source->pitch, bytes);
  }
  return refused;
}

}  // namespace pelmorin
