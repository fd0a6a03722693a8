// What the checklist benchmarks share: the figure names (open_10k), reading
// the generated data, and how each figure is repeated for its median.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "storage/paths.h"

namespace tickwell::bench {

// "1k", "10k", "100k": the size part of a figure's name.
inline std::string label(int tasks) {
  return tasks >= 1000 ? std::to_string(tasks / 1000) + "k" : std::to_string(tasks);
}

inline std::string must_read(const std::filesystem::path& path) {
  std::optional<std::string> bytes = read_file_bytes(path);
  if (!bytes) throw std::runtime_error("cannot read " + path.string());
  return *bytes;
}

// Milliseconds, repeated so that bench/run can take the median; fewer
// repetitions for the largest size.
inline void configure_figure(benchmark::internal::Benchmark* b, int tasks) {
  b->Unit(benchmark::kMillisecond)
      ->Repetitions(tasks >= 100000 ? 5 : 9)
      ->ReportAggregatesOnly(true)
      ->MinTime(0.1);
}

}  // namespace tickwell::bench
