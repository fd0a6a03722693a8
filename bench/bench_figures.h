// What the checklist benchmarks share: the figure names (open_10k), reading
// the generated data, how each figure is repeated for its median, and a
// temporary home for the service's storage.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "records/settings.h"
#include "storage/locations.h"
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

inline std::filesystem::path make_temporary_folder(const char* what) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(what) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  return pattern;
}

// A temporary HOME and XDG_DATA_HOME with the storage folders made and the
// settings of a start after the migration; removed with everything in it.
class TemporaryHome {
 public:
  TemporaryHome() : home_(make_temporary_folder("tickwell-bench-home")) {
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    ensure_storage(false);
    Settings settings = default_settings();
    settings.migration_complete = true;
    save_settings_file(settings_path(), settings);
  }
  ~TemporaryHome() {
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

 private:
  std::filesystem::path home_;
};

}  // namespace tickwell::bench
