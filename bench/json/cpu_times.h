// A console reporter that also keeps each benchmark's CPU time (other processes share the
// machine, so wall time says little), for the ratios a benchmark prints at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

class CpuTimeReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // time(slow) / time(fast), nothing when either did not run.
  std::optional<double> Ratio(const std::string& slow, const std::string& fast) const {
    const auto s = times_.find(slow);
    const auto f = times_.find(fast);
    if (s == times_.end() || f == times_.end() || f->second <= 0) return std::nullopt;
    return s->second / f->second;
  }

 private:
  std::map<std::string, double> times_;
};
