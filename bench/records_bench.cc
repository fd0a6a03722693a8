// Opening and saving checklists of 1k, 10k and 100k tasks, and the floor a
// save cannot go below (writing the same bytes crash-safely). The data folder
// comes from TICKWELL_BENCH_DATA (doc_N.json, state_N.json made by the shared
// generator); bench/run prepares it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench_figures.h"
#include "records/checklist.h"
#include "records/record_file.h"
#include "records/save_payload.h"
#include "storage/paths.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;
using bench::label;
using bench::must_read;

// What the service does with a save payload before it writes.
Document document_of(SavePayload payload, std::int64_t now) {
  const Json updated(now);
  return sanitize_document_parts(
      payload.checklist_name ? &*payload.checklist_name : nullptr, nullptr,
      payload.document_created_at ? &*payload.document_created_at : nullptr, &updated,
      payload.tasks ? std::move(*payload.tasks) : std::vector<Task>{}, now);
}

void register_size(const fs::path& data, int tasks) {
  const fs::path doc = data / ("doc_" + std::to_string(tasks) + ".json");
  const fs::path state = data / ("state_" + std::to_string(tasks) + ".json");
  const fs::path out = data / ("out_records_" + std::to_string(tasks) + ".tkwl");
  if (!fs::exists(doc) || !fs::exists(state)) return;
  const std::string n = label(tasks);
  const auto configure = [tasks](benchmark::internal::Benchmark* b) {
    bench::configure_figure(b, tasks);
  };

  // Read the file, parse, sanitise: what opening a checklist costs.
  configure(benchmark::RegisterBenchmark(("open_" + n).c_str(), [doc](benchmark::State& s) {
    for (auto _ : s) {
      std::optional<Document> document = load_document_if_available(doc);
      if (!document) s.SkipWithError("unreadable document");
      benchmark::DoNotOptimize(document);
    }
  }));

  // Parse the page's state text, sanitise, write the file crash-safely.
  const std::string state_text = must_read(state);
  configure(
      benchmark::RegisterBenchmark(("save_" + n).c_str(), [state_text, out](benchmark::State& s) {
        for (auto _ : s) {
          std::optional<SavePayload> payload = parse_save_payload(state_text);
          if (!payload) s.SkipWithError("unreadable state");
          write_document_file(out, document_of(std::move(*payload), 1'700'000'000'000));
        }
      }));

  // Writing the same bytes crash-safely: the floor of a save.
  const std::string doc_text = must_read(doc);
  configure(benchmark::RegisterBenchmark(("write_floor_" + n).c_str(),
                                         [doc_text, out](benchmark::State& s) {
                                           for (auto _ : s) write_file_atomically(out, doc_text);
                                         }));

  // The parts of an open without the disk.
  configure(
      benchmark::RegisterBenchmark(("open_no_read_" + n).c_str(), [doc_text](benchmark::State& s) {
        for (auto _ : s) {
          std::optional<Document> document = parse_document_text(doc_text, 1);
          if (!document) s.SkipWithError("unreadable document");
          benchmark::DoNotOptimize(document);
        }
      }));

  // The parts of a save without the disk, and the generic path for comparison.
  configure(benchmark::RegisterBenchmark(
      ("save_no_write_" + n).c_str(), [state_text](benchmark::State& s) {
        for (auto _ : s) {
          std::string text = format_document(document_of(*parse_save_payload(state_text), 1));
          benchmark::DoNotOptimize(text);
        }
      }));
  configure(benchmark::RegisterBenchmark(("generic_open_" + n).c_str(), [doc](benchmark::State& s) {
    for (auto _ : s) {
      std::optional<Json> value = read_record_file(doc);
      Document document = sanitize_document(*value, 1);
      benchmark::DoNotOptimize(document);
    }
  }));
  configure(benchmark::RegisterBenchmark(
      ("generic_save_no_write_" + n).c_str(), [state_text](benchmark::State& s) {
        for (auto _ : s) {
          const Json value = *parse_record_text(state_text);
          std::string text =
              format_record(document_to_json(document_of(save_payload_of(value), 1)));
          benchmark::DoNotOptimize(text);
        }
      }));
}

}  // namespace
}  // namespace tickwell

int main(int argc, char** argv) {
  const char* data = std::getenv("TICKWELL_BENCH_DATA");
  if (data == nullptr) {
    std::fprintf(stderr, "records_bench: set TICKWELL_BENCH_DATA to the generated data folder\n");
    return 2;
  }
  for (int tasks : {1000, 10000, 100000}) tickwell::register_size(data, tasks);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
