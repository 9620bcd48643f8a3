// Not a timing: the terminal's frames over a link of some round trip and
// rate, as the output flow lets them go. Each frame that goes is the turn's
// picture at that moment, encoded against the last one sent, so that a
// dropped frame makes the next one larger, as in the terminal. Reported: the
// frames a second kept of 60, and how far behind the screen fell at worst.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>

#include "present/terminal/cell_encoder.h"
#include "present/terminal/cells.h"
#include "present/terminal/output_flow.h"
#include "tests/support/chart_turn.h"

namespace pelmorin {
namespace {

using Clock = OutputFlow::Clock;
using namespace std::chrono_literals;

void BM_TerminalLink(benchmark::State& state) {
  static const std::vector<Picture> pictures = testing::turnPictures();
  const auto roundTrip = std::chrono::milliseconds(state.range(0));
  const double bytesPerSecond = static_cast<double>(state.range(1));  // 0: no limit
  const CellMapper mapper(Charset::blocks);
  constexpr auto framePeriod = std::chrono::nanoseconds(1'000'000'000 / 60);
  const auto warm = 5s;
  const auto run = 45s;
  double framesPerSecond = 0;
  double worstBehind = 0;
  for (auto _ : state) {
    OutputFlow flow(true);
    flow.noteRoundTrip(roundTrip);
    CellEncoder encoder({ColourDepth::ansi16, true});
    CellGrid cells;
    std::string out;
    std::deque<std::pair<Clock::time_point, Clock::time_point>> onTheirWay;  // sent, answered
    Clock::time_point linkFree{};
    const Clock::time_point start{};
    int kept = 0;
    worstBehind = 0;
    std::size_t frame = 0;
    for (Clock::time_point now = start; now < start + run; now += framePeriod, ++frame) {
      while (!onTheirWay.empty() && onTheirWay.front().second <= now) {
        flow.acknowledge(onTheirWay.front().second);
        onTheirWay.pop_front();
      }
      if (!flow.maySend(out.size(), now)) continue;
      out.clear();
      mapper.map(pictures[frame % pictures.size()], cells);
      encoder.encode(cells, out);
      const bool asked = flow.wantsAnswer(now);
      const std::string sent = synchronizedFrame(out, asked ? "\x1b[5n" : "");
      flow.sent(sent.size(), now, asked);
      if (now >= start + warm) ++kept;
      // It reaches the terminal half a round trip on, once the link has
      // carried what was before it; the answer comes back as long again.
      Clock::time_point arrives = now;
      if (bytesPerSecond > 0) {
        linkFree = std::max(linkFree, now) +
                   std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                       static_cast<double>(sent.size()) / bytesPerSecond));
        arrives = linkFree;
      }
      if (now >= start + warm)
        worstBehind = std::max(
            worstBehind, std::chrono::duration<double>(arrives + roundTrip / 2 - now).count());
      if (asked) onTheirWay.emplace_back(now, arrives + roundTrip);
    }
    framesPerSecond = kept / std::chrono::duration<double>(run - warm).count();
  }
  state.counters["frames_per_second"] = framesPerSecond;
  state.counters["worst_seconds_behind"] = worstBehind;
  state.SetLabel(bytesPerSecond > 0 ? std::to_string(state.range(1)) + " B/s"
                                    : std::to_string(state.range(0)) + " ms round trip");
}
BENCHMARK(BM_TerminalLink)
    ->Args({150, 0})
    ->Args({300, 0})
    ->Args({600, 0})
    ->Args({1, 2000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmorin
