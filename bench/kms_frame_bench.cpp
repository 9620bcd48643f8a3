// The console's own work a frame, over the frames of a turn: the scaler into
// memory of our own, then the spans each of the two flipped buffers lacks
// copied into it, at the letterbox of a 1280 x 800 screen; beside it the
// window's scaler alone at the same size, what the window spends before the
// display takes over. The device's flip itself is not in it.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "present/kms/buffer_damage.h"
#include "present/scale/geometry.h"
#include "present/scale/scaler.h"
#include "tests/support/started_chart.h"

namespace pelmorin {
namespace {

constexpr int framesPerIteration = 600;

std::vector<Picture> turnPictures() {
  testing::StartedChart chart(43200, "06-21-2025");
  std::vector<Picture> pictures;
  for (int i = 0; i < framesPerIteration; ++i) {
    chart.frame();
    pictures.push_back(chart.picture());
  }
  return pictures;
}

PackedPalette opaquePalette() {
  PackedPalette palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = 0xFF000000u | paletteRgb[i];
  return palette;
}

// Frames forward and then back again, so that no iteration starts with a jump.
const Picture& pictureOf(const std::vector<Picture>& pictures, int i) {
  return pictures[std::size_t(i < framesPerIteration ? i : 2 * framesPerIteration - 1 - i)];
}

void BM_ConsoleFrame(benchmark::State& state) {
  const int screenW = int(state.range(0)), screenH = int(state.range(1));
  const std::vector<Picture> pictures = turnPictures();
  const PixelRect box = letterboxRect(screenW, screenH);
  std::vector<std::uint32_t> shadow(std::size_t(box.width) * box.height);
  const PixelSurface shadowSurface{reinterpret_cast<std::uint8_t*>(shadow.data()), box.width,
                                   box.height, box.width * 4, 4};
  std::array<std::vector<std::uint32_t>, 2> buffers;
  std::array<PixelSurface, 2> boxes;
  for (std::size_t b = 0; b < buffers.size(); ++b) {
    buffers[b].assign(std::size_t(screenW) * screenH, 0);
    boxes[b] = *areaOf(
        {reinterpret_cast<std::uint8_t*>(buffers[b].data()), screenW, screenH, screenW * 4, 4},
        box);
  }
  WindowScaler scaler;
  scaler.configure(box.width, box.height, opaquePalette());
  BufferDamage damage(2, box.width, box.height);
  int target = 0;
  for (auto _ : state) {
    for (int i = 0; i < 2 * framesPerIteration; ++i) {
      damage.drawn(scaler.draw(pictureOf(pictures, i), shadowSurface));
      copyAreas(shadowSurface, boxes[std::size_t(target)], damage.take(target));
      target = 1 - target;
    }
    benchmark::DoNotOptimize(buffers[0].data());
    benchmark::DoNotOptimize(buffers[1].data());
  }
  const double frames = double(state.iterations()) * 2 * framesPerIteration;
  state.counters["per_frame_ns"] =
      benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ConsoleFrame)->Args({1280, 800})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

void BM_WindowScalerAtConsoleSize(benchmark::State& state) {
  const PixelRect box = letterboxRect(int(state.range(0)), int(state.range(1)));
  const std::vector<Picture> pictures = turnPictures();
  std::vector<std::uint32_t> surface(std::size_t(box.width) * box.height);
  const PixelSurface target{reinterpret_cast<std::uint8_t*>(surface.data()), box.width, box.height,
                            box.width * 4, 4};
  WindowScaler scaler;
  scaler.configure(box.width, box.height, opaquePalette());
  for (auto _ : state) {
    for (int i = 0; i < 2 * framesPerIteration; ++i) scaler.draw(pictureOf(pictures, i), target);
    benchmark::DoNotOptimize(surface.data());
  }
  const double frames = double(state.iterations()) * 2 * framesPerIteration;
  state.counters["per_frame_ns"] =
      benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WindowScalerAtConsoleSize)
    ->Args({1280, 800})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelmorin
