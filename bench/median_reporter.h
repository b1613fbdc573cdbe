#pragma once

// The console report that keeps the median of each benchmark's repetitions, which a busy
// machine disturbs least, for the ratio tables printed after the run.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace tarn {

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  MedianReporter() : ConsoleReporter(OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name != "median") continue;
      const std::string& args = run.run_name.args;
      times_[run.run_name.function_name + (args.empty() ? "" : "/" + args)] =
          run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The median time of the benchmark by its name and arguments ("copy/ours", "TextPage/2");
  // 0 when it did not run.
  double Time(const std::string& name) const {
    const auto it = times_.find(name);
    return it != times_.end() ? it->second : 0.0;
  }

 private:
  std::map<std::string, double> times_;
};

// Runs the benchmarks, then `print(reporter)`.
template <typename Print>
int RunWithRatios(int argc, char** argv, Print print) {
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace tarn
