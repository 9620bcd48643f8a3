// The whole frame against its floor: the work no frame can do without, 202
// long double sines and 101 writes of a 640-pixel row, measured in the same
// run so that the ratio holds on any machine.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/picture.h"
#include "tests/support/started_chart.h"

namespace pelmorin {
namespace {

constexpr int framesPerTurn = 2880;

// One full turn of frames per iteration, so that every label frame, star cell
// and sun position is in the average.
void BM_Frame(benchmark::State& state) {
  testing::StartedChart chart(43200, "06-21-2025");
  for (auto _ : state) {
    chart.frames(framesPerTurn);
    benchmark::DoNotOptimize(chart.picture().pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * framesPerTurn);
  state.counters["per_frame_ns"] =
      benchmark::Counter(static_cast<double>(state.iterations() * framesPerTurn),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

void BM_Floor(benchmark::State& state) {
  Picture picture;
  volatile float angleBase = 1;
  for (auto _ : state) {
    for (int frame = 0; frame < framesPerTurn; ++frame) {
      long double sum = 0;
      for (int i = 0; i < 202; ++i)
        sum += sinl(3.1416L * (angleBase + static_cast<float>(i + frame % 160)) / 180 + 3.1416L);
      for (int i = 0; i < 101; ++i)
        std::memset(&picture.at(0, (i + frame) % screenHeight), 13, screenWidth);
      benchmark::DoNotOptimize(sum);
      benchmark::DoNotOptimize(picture.pixels.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * framesPerTurn);
  state.counters["per_frame_ns"] =
      benchmark::Counter(static_cast<double>(state.iterations() * framesPerTurn),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmorin
