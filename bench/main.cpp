// Runs the benchmarks, then prints each one's ratio against its reference
// measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Prints the usual console report and also keeps the runs by name, so that ratios can be worked
// out after all benchmarks have ended.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Aggregates such as means are left out. If a benchmark is repeated, its last run replaces the
    // earlier ones.
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration) runs_[run.benchmark_name()] = run;
    ConsoleReporter::ReportRuns(runs);
  }
  // Real time per iteration in nanoseconds, or a counter; 0 when not run.
  double value(const std::string& name, const std::string& counter = {}) const {
    const auto found = runs_.find(name);
    if (found == runs_.end()) return 0;
    const Run& run = found->second;
    // The multipliers are units per second, so a run of 2 in milliseconds becomes 2 * 1e9 / 1e3 =
    // 2,000,000 ns. Counters are returned unconverted.
    if (counter.empty())
      return run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
             benchmark::GetTimeUnitMultiplier(run.time_unit);
    const auto c = run.counters.find(counter);
    return c == run.counters.end() ? 0 : static_cast<double>(c->second);
  }

 private:
  std::map<std::string, Run> runs_;
};

void printRatio(const char* what, double measured, double reference, double goal) {
  // A benchmark left out by a filter has the value 0; its line is dropped, which also avoids
  // dividing by 0.
  if (measured <= 0 || reference <= 0) return;
  const double ratio = measured / reference;
  std::printf("%-52s %8.4f  (goal: at most %.2f) %s\n", what, ratio, goal,
              ratio <= goal ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios measured in this run:\n");
  const RatioReporter& r = reporter;
  // Both benchmarks run 2,880 frames per iteration, so the ratio of iterations is the ratio of
  // frames.
  printRatio("frame / floor (202 sinl + 101 row writes)", r.value("BM_Frame"), r.value("BM_Floor"),
             0.2);
  // About 16,666,667 ns, so a goal of 0.1 allows about 1,666,667 ns a frame.
  constexpr double frameAt60Hz = 1e9 / 60;
  printRatio("terminal presenter per frame / a 60 Hz frame", r.value("BM_TerminalFrame/0"),
             frameAt60Hz, 0.1);
  printRatio("terminal presenter per frame (sextants) / 60 Hz", r.value("BM_TerminalFrame/1"),
             frameAt60Hz, 0.1);
  // The name must match in full, with the suffix that the fixed iteration count adds. If that
  // count changes, the lookup gives 0 and the line disappears.
  printRatio("recording's CPU per frame / a 60 Hz frame",
             r.value("BM_RecordFrame/iterations:2880", "cpu_ns_per_frame"), frameAt60Hz, 0.1);
  printRatio("terminal kitty image per frame / a 60 Hz frame", r.value("BM_TerminalImageFrame/0"),
             frameAt60Hz, 0.1);
  printRatio("terminal sixel image per frame / a 60 Hz frame", r.value("BM_TerminalImageFrame/1"),
             frameAt60Hz, 0.1);
  // Already a share and without a goal, so it does not go through printRatio; it shows 0.0000 when
  // the benchmark was not run.
  std::printf("%-52s %8.4f  (median bytes of the changed bands / the whole image)\n",
              "terminal sixel bytes per frame, median share",
              r.value("BM_TerminalImageBytes/1/iterations:1", "median_share"));
  printRatio("terminal bytes per frame, median / full repaint",
             r.value("BM_TerminalBytes/iterations:1", "median_bytes"),
             r.value("BM_TerminalBytes/iterations:1", "full_repaint_bytes"), 0.2);
  benchmark::Shutdown();
  // A missed goal shows in the text alone and does not change the exit status.
  return 0;
}
