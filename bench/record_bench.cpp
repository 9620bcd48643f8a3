// The recording's own work per frame (finding the changed rectangle and
// encoding it), in CPU time, over a full turn at 30 frames a second, where
// every frame is kept.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <vector>

#include "app/frame_loop.h"
#include "output/gif_recorder.h"
#include "tests/support/scripted_io.h"

namespace pelmorin {
namespace {

constexpr int framesPerTurn = 2880;

double cpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_RecordFrame(benchmark::State& state) {
  // A turn past the first, so that the turn runs on into itself.
  std::vector<Picture> turn;
  {
    testing::ScriptedIo io(43200, "06-21-2025");
    io.keepTones = false;
    ChartState chart;
    Screen screen;
    startChart(chart, screen, io);
    for (int i = 0; i < framesPerTurn; ++i) runFrame(chart, screen, io);
    for (int i = 0; i < framesPerTurn; ++i) {
      runFrame(chart, screen, io);
      turn.push_back(screen.picture());
    }
  }
  std::FILE* sink = std::fopen("/dev/null", "wb");
  GifRecorder recorder;
  std::string error;
  if (sink == nullptr || !recorder.start(sink, 30, error)) {
    state.SkipWithError(("cannot start a recording: " + error).c_str());
    return;
  }
  std::size_t frame = 0;
  const double cpuStart = cpuSeconds();
  for (auto _ : state) recorder.addFrame(turn[frame++ % turn.size()]);
  const double cpu = cpuSeconds() - cpuStart;
  recorder.finish(error);
  std::fclose(sink);
  state.counters["cpu_ns_per_frame"] = cpu * 1e9 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RecordFrame)->Iterations(framesPerTurn)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelmorin
