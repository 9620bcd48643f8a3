// Runs the benchmarks, then prints each one's ratio against its reference
// measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  double time(const std::string& name) const {
    const auto found = times_.find(name);
    return found == times_.end() ? 0 : found->second;
  }

 private:
  std::map<std::string, double> times_;
};

void printRatio(const RatioReporter& r, const char* what, const char* measured,
                const char* reference, double goal) {
  const double a = r.time(measured), b = r.time(reference);
  if (a <= 0 || b <= 0) return;
  std::printf("%-40s %6.3f  (goal: at most %.2f) %s\n", what, a / b, goal,
              a / b <= goal ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios measured in this run:\n");
  printRatio(reporter, "frame / floor", "BM_Frame", "BM_Floor", 0.5);
  benchmark::Shutdown();
  return 0;
}
