// The window's scaler over the frames of a turn at the default window size:
// the part of the window's idle cost that is the chart's own.
#include <benchmark/benchmark.h>

#include <vector>

#include "present/scale/scaler.h"
#include "tests/support/started_chart.h"

namespace pelmorin {
namespace {

constexpr int framesPerIteration = 600;

// Frames forward and then back again, so that no iteration starts with a jump.
void BM_WindowScaler(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  testing::StartedChart chart(43200, "06-21-2025");
  std::vector<Picture> pictures;
  for (int i = 0; i < framesPerIteration; ++i) {
    chart.frame();
    pictures.push_back(chart.picture());
  }
  PackedPalette palette{};
  for (std::size_t i = 0; i < palette.size(); ++i)
    palette[i] = 0xFF000000u | std::uint32_t(i * 0x111111u);
  std::vector<std::uint32_t> surface(std::size_t(width) * height);
  WindowScaler scaler;
  scaler.configure(width, height, palette);
  scaler.draw(pictures.back(), surface.data(), width * 4);
  long written = 0, areas = 0;
  for (auto _ : state) {
    for (int i = 0; i < 2 * framesPerIteration; ++i) {
      const Picture& picture =
          pictures[std::size_t(i < framesPerIteration ? i : 2 * framesPerIteration - 1 - i)];
      for (const ScaledArea& area : scaler.draw(picture, surface.data(), width * 4)) {
        written += long(area.width) * area.height;
        ++areas;
      }
    }
    benchmark::DoNotOptimize(surface.data());
  }
  const double frames = double(state.iterations()) * 2 * framesPerIteration;
  state.counters["per_frame_ns"] =
      benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["area_pixels"] = double(written) / frames;
  state.counters["areas"] = double(areas) / frames;
}
BENCHMARK(BM_WindowScaler)->Args({1280, 960})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelmorin
