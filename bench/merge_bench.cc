// Merging another writer's change into this window's: checklists of 1k, 10k
// and 100k tasks, one change on each side (theirs edits a text deep in the
// tree, ours adds a task at the top level). The data folder comes from
// TICKWELL_BENCH_DATA; bench/run prepares it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_figures.h"
#include "records/checklist.h"
#include "records/checklist_merge.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;

Task& deepest_last(std::vector<Task>& tasks) {
  Task* task = &tasks.back();
  while (!task->children.empty()) task = &task->children.back();
  return *task;
}

void register_size(const fs::path& data, int tasks) {
  const fs::path doc = data / ("doc_" + std::to_string(tasks) + ".json");
  if (!fs::exists(doc)) return;
  std::optional<Document> base = load_document_if_available(doc);
  if (!base || base->tasks.empty()) return;
  Document theirs = *base;
  deepest_last(theirs.tasks).text += " (changed elsewhere)";
  Document ours = *base;
  ours.tasks.insert(ours.tasks.begin() + ours.tasks.size() / 2,
                    Task{"bench-new", "Added here", false, 0, 1, false, {}});
  benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(
      ("merge_" + bench::label(tasks)).c_str(), [base = *base, theirs, ours](benchmark::State& s) {
        for (auto _ : s) {
          // The service hands the page's state over; copying it is not the merge's.
          s.PauseTiming();
          Document page_state = ours;
          s.ResumeTiming();
          MergeResult result = merge_documents(base, theirs, std::move(page_state));
          benchmark::DoNotOptimize(result);
          s.PauseTiming();
          result = {};  // freeing the result is not the merge's either
          s.ResumeTiming();
        }
      });
  bench::configure_figure(b, tasks);
}

}  // namespace
}  // namespace tickwell

int main(int argc, char** argv) {
  const char* data = std::getenv("TICKWELL_BENCH_DATA");
  if (data == nullptr) {
    std::fprintf(stderr, "merge_bench: set TICKWELL_BENCH_DATA to the generated data folder\n");
    return 2;
  }
  for (int tasks : {1000, 10000, 100000}) tickwell::register_size(data, tasks);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
