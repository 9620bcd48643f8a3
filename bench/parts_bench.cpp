// Each drawing routine alone, to see where a frame's time goes.
#include <benchmark/benchmark.h>

#include "sky/ecliptic.h"
#include "sky/scale_ribbon.h"
#include "sky/star_field.h"
#include "sky/sun_marker.h"
#include "tests/support/started_chart.h"
#include "time/clock_panel.h"

namespace pelmorin {
namespace {

// Fixes the clock and date, so that every routine is timed from the same start.
struct Started : testing::StartedChart {
  Started() : StartedChart(43200, "06-21-2025") {}
};

template <typename Draw>
void runPart(benchmark::State& bench, Draw draw) {
  Started chart;
  int frame = 0;
  for (auto _ : bench) {
    // runFrame is not called here, so the fields it would advance are set by hand. Frame 85 gives
    // step 5, phase 5 and edge 11; at frame 2,880 all three are back at their start. localAngle is
    // not updated.
    chart.state.pixelStep = static_cast<float>(frame % 80);
    chart.state.pixelPhase = static_cast<float>(frame % 8);
    chart.state.edgeAngle = static_cast<float>(1 + (frame / 8) % 360);
    draw(chart);
    benchmark::DoNotOptimize(chart.screen.picture().pixels.data());
    ++frame;
  }
}

void BM_ScaleRibbon(benchmark::State& b) {
  runPart(b, [](Started& c) { drawScaleRibbon(c.state, c.screen); });
}
// Drawn in every iteration here but in one frame of 8 by runFrame, so an eighth of this time
// counts towards an average frame.
void BM_DegreeLabels(benchmark::State& b) {
  runPart(b, [](Started& c) { drawDegreeLabels(c.state, c.screen); });
}
void BM_Ecliptic(benchmark::State& b) {
  runPart(b, [](Started& c) { drawEcliptic(c.state, c.screen); });
}
void BM_StarField(benchmark::State& b) {
  runPart(b, [](Started& c) { drawStarField(c.state, c.screen); });
}
// Called without the sunInView test that runFrame makes first.
void BM_SunMarker(benchmark::State& b) {
  runPart(b, [](Started& c) { drawSunMarker(c.state, c.screen); });
}
// Takes no chart state, so the stepping in runPart does not affect it.
void BM_ClockPanel(benchmark::State& b) {
  runPart(b, [](Started& c) { drawClockPanel(c.screen, c.io); });
}
BENCHMARK(BM_ScaleRibbon);
BENCHMARK(BM_DegreeLabels);
BENCHMARK(BM_Ecliptic);
BENCHMARK(BM_StarField);
BENCHMARK(BM_SunMarker);
BENCHMARK(BM_ClockPanel);

}  // namespace
}  // namespace pelmorin
