// The terminal presenter's own work per frame (mapping the picture to cells
// and encoding the changes, or encoding the image), and the bytes it writes,
// over a full turn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "present/terminal/cell_encoder.h"
#include "present/terminal/cells.h"
#include "present/terminal/image_layout.h"
#include "present/terminal/kitty.h"
#include "present/terminal/sixel.h"
#include "tests/support/chart_turn.h"
#include "tests/support/started_chart.h"

namespace pelmorin {
namespace {

// The pictures of one turn, drawn once and shared by the benchmarks below.
const std::vector<Picture>& turnPictures() {
  static const std::vector<Picture> pictures = testing::turnPictures();
  return pictures;
}

void BM_TerminalFrame(benchmark::State& state) {
  const auto& pictures = turnPictures();
  const CellMapper mapper(state.range(0) != 0 ? Charset::sextants : Charset::quadrants);
  CellEncoder encoder({ColourDepth::ansi16, true});
  CellGrid cells;
  std::string out;
  std::size_t frame = 0;
  for (auto _ : state) {
    out.clear();
    mapper.map(pictures[frame++ % pictures.size()], cells);
    encoder.encode(cells, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(state.range(0) ? "sextants" : "quadrants");
}
BENCHMARK(BM_TerminalFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Other work between frames: it leaves little of ours in the caches.
[[gnu::noinline]] void walk(std::vector<std::uint64_t>& memory) {
  for (std::uint64_t& word : memory) word += 1;
  benchmark::ClobberMemory();
}

// The presenter's work in the frames of a run at its own pace, as the
// terminal presenter does it: only the cells whose pixels changed mapped
// again, their changes encoded, the frame's bytes made. The chart draws each
// picture just before, outside the timing, so that it is as warm as it is
// in the run. With argument 1, other work (a walk through more memory than
// the caches hold) also runs before each frame, as it does while the
// presenter sleeps between frames.
void BM_TerminalIdleFrame(benchmark::State& state) {
  const bool cold = state.range(0) != 0;
  std::vector<std::uint64_t> otherWork(cold ? (32 << 20) / sizeof(std::uint64_t) : 0);
  testing::StartedChart chart(43200, "06-21-2025");
  chart.io.keepTones = false;
  const CellMapper mapper(Charset::quadrants);
  CellEncoder encoder({ColourDepth::palette256, true});
  CellGrid cells;
  Picture mapped = chart.picture();
  mapper.map(mapped, cells);
  std::string body;
  encoder.encode(cells, body);
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    walk(otherWork);
    chart.frame();
    state.ResumeTiming();
    const TextRowSet changed = mapper.mapChanged(chart.picture(), mapped, cells);
    body.clear();
    encoder.encode(cells, body, changed);
    const std::string frame = synchronizedFrame(body, "\x1b[5n");
    bytes += frame.size();
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TerminalIdleFrame)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TerminalIdleFrame)->Arg(1)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// Not a timing: the bytes of each frame of a turn against one full repaint.
void BM_TerminalBytes(benchmark::State& state) {
  const auto& pictures = turnPictures();
  const CellMapper mapper(Charset::quadrants);
  std::vector<double> bytes;
  double fullRepaint = 0;
  for (auto _ : state) {
    CellEncoder encoder({ColourDepth::ansi16, true});
    CellGrid cells;
    std::string out;
    mapper.map(pictures.back(), cells);
    encoder.encode(cells, out);  // the first frame paints everything
    fullRepaint = static_cast<double>(out.size());
    bytes.clear();
    for (const Picture& picture : pictures) {
      out.clear();
      mapper.map(picture, cells);
      encoder.encode(cells, out);
      bytes.push_back(static_cast<double>(out.size()));
    }
  }
  std::sort(bytes.begin(), bytes.end());
  state.counters["full_repaint_bytes"] = fullRepaint;
  state.counters["median_bytes"] = bytes[bytes.size() / 2];
  state.counters["max_bytes"] = bytes.back();
  state.counters["median_share"] = bytes[bytes.size() / 2] / fullRepaint;
}
BENCHMARK(BM_TerminalBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

// A terminal of 128 x 48 cells of 10 x 20 pixels: the image at 1280 x 960
// (1280 x 940 for sixel, which leaves the last row free).
constexpr PixelSize benchCell{10, 20};

std::string encodeImage(int protocol, KittyEncoder& kitty, SixelEncoder& sixel,
                        const Picture& picture) {
  std::string out;
  if (protocol == 0) kitty.encode(picture, out);
  else sixel.encode(picture, out);
  return out;
}

void setUp(int protocol, KittyEncoder& kitty, SixelEncoder& sixel) {
  if (protocol == 0) kitty.setLayout(layoutImage({128, 48, benchCell, true, false, std::nullopt}));
  else
    sixel.setLayout(layoutImage({128, 48, benchCell, false, true, std::nullopt}), benchCell.height);
}

void BM_TerminalImageFrame(benchmark::State& state) {
  const auto& pictures = turnPictures();
  KittyEncoder kitty;
  SixelEncoder sixel;
  const int protocol = static_cast<int>(state.range(0));
  setUp(protocol, kitty, sixel);
  std::size_t frame = 0;
  for (auto _ : state) {
    const std::string out =
        encodeImage(protocol, kitty, sixel, pictures[frame++ % pictures.size()]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(protocol == 0 ? "kitty" : "sixel");
}
BENCHMARK(BM_TerminalImageFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Not a timing: each frame's bytes over a turn against the whole image's.
void BM_TerminalImageBytes(benchmark::State& state) {
  const auto& pictures = turnPictures();
  const int protocol = static_cast<int>(state.range(0));
  std::vector<double> bytes;
  double whole = 0;
  for (auto _ : state) {
    KittyEncoder kitty;
    SixelEncoder sixel;
    setUp(protocol, kitty, sixel);
    whole = static_cast<double>(encodeImage(protocol, kitty, sixel, pictures.back()).size());
    bytes.clear();
    for (const Picture& picture : pictures)
      bytes.push_back(static_cast<double>(encodeImage(protocol, kitty, sixel, picture).size()));
  }
  std::sort(bytes.begin(), bytes.end());
  state.counters["whole_image_bytes"] = whole;
  state.counters["median_bytes"] = bytes[bytes.size() / 2];
  state.counters["max_bytes"] = bytes.back();
  state.counters["median_share"] = bytes[bytes.size() / 2] / whole;
  state.SetLabel(protocol == 0 ? "kitty" : "sixel");
}
BENCHMARK(BM_TerminalImageBytes)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmorin
