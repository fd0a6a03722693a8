// The checklists within reach: listing and searching 200 checklists of 1,000
// tasks each, the first time (every file read) and again (files unchanged).
// The checklists are copies of the generated doc_1000.json, each with its own
// update time and a due day on every tenth task (every other of them with a
// time), in a temporary checklists folder; the data folder comes from
// TICKWELL_BENCH_DATA, which bench/run sets.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench_figures.h"
#include "records/checklist.h"
#include "records/settings.h"
#include "service/checklist_api.h"
#include "storage/locations.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;

constexpr int CHECKLISTS = 200;

// Every tenth task of `tasks` (counting on from `count`) given a due day
// in December, every other of them with a time.
void add_due_days(std::vector<Task>& tasks, int& count) {
  for (Task& task : tasks) {
    if (count++ % 10 == 0) {
      const int day = 1 + count / 10 % 28;
      task.text += std::string(" due:2026-12-") + (day < 10 ? "0" : "") + std::to_string(day) +
                   (count % 20 < 10 ? "T09:30" : "");
    }
    add_due_days(task.children, count);
  }
}

// 200 checklists in the checklists folder; the first one is returned, to open.
fs::path make_library(const fs::path& data) {
  std::optional<Document> source = parse_document_text(bench::must_read(data / "doc_1000.json"));
  if (!source) throw std::runtime_error("cannot read doc_1000.json");
  int count = 0;
  add_due_days(source->tasks, count);
  fs::path first;
  for (int i = 0; i < CHECKLISTS; ++i) {
    Document document = *source;
    document.updated_at = source->updated_at + i * 1000;
    const fs::path path = checklist_documents_dir() / ("List " + std::to_string(i) + ".tkwl");
    write_document_file(path, document);
    if (i == 0) first = path;
  }
  return first;
}

// A query that no task holds: the search reads every task text.
const Json ABSENT = "no task says this";
// A word many tasks hold: the search stops at its 500 matches.
const Json COMMON = "PASSPORT";

void configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true)->MinTime(0.1);
}

// A service after its start, with nothing listed or searched yet.
std::unique_ptr<ChecklistApi> started(const fs::path& opened) {
  auto api = std::make_unique<ChecklistApi>(settings_path(), opened, false);
  api->load_state();
  return api;
}

void register_figures(const fs::path& opened) {
  // The first call after start, with nothing cached.
  configure(benchmark::RegisterBenchmark("list_cold_200x1k", [opened](benchmark::State& s) {
    for (auto _ : s) {
      s.PauseTiming();
      auto api = started(opened);
      s.ResumeTiming();
      if (api->list_checklists().size() != CHECKLISTS) s.SkipWithError("not every checklist");
    }
  }));
  configure(benchmark::RegisterBenchmark("list_200x1k", [opened](benchmark::State& s) {
    auto api = started(opened);
    api->list_checklists();
    for (auto _ : s) benchmark::DoNotOptimize(api->call("list_checklists", "[]"));
  }));
  configure(benchmark::RegisterBenchmark("search_cold_200x1k", [opened](benchmark::State& s) {
    for (auto _ : s) {
      s.PauseTiming();
      auto api = started(opened);
      s.ResumeTiming();
      if (!api->search_checklists(&ABSENT).empty()) s.SkipWithError("a task matched");
    }
  }));
  const std::string absent = "[" + ABSENT.dump() + "]";
  configure(benchmark::RegisterBenchmark("search_200x1k", [opened, absent](benchmark::State& s) {
    auto api = started(opened);
    api->search_checklists(&ABSENT);
    for (auto _ : s) benchmark::DoNotOptimize(api->call("search_checklists", absent));
  }));
  const std::string common = "[" + COMMON.dump() + "]";
  configure(
      benchmark::RegisterBenchmark("search_word_200x1k", [opened, common](benchmark::State& s) {
        auto api = started(opened);
        if (api->search_checklists(&COMMON).size() != MAX_SEARCH_MATCHES) {
          s.SkipWithError("the word is not common enough");
        }
        for (auto _ : s) benchmark::DoNotOptimize(api->call("search_checklists", common));
      }));
  // The agenda's tasks: the open dated tasks of every checklist, sorted.
  configure(benchmark::RegisterBenchmark("list_dated_cold_200x1k", [opened](benchmark::State& s) {
    for (auto _ : s) {
      s.PauseTiming();
      auto api = started(opened);
      s.ResumeTiming();
      if (api->list_dated_tasks().empty()) s.SkipWithError("no dated task");
    }
  }));
  configure(benchmark::RegisterBenchmark("list_dated_200x1k", [opened](benchmark::State& s) {
    auto api = started(opened);
    api->list_dated_tasks();
    for (auto _ : s) benchmark::DoNotOptimize(api->call("list_dated_tasks", "[]"));
  }));
  // The same without the page's JSON form: what the service's part costs.
  configure(
      benchmark::RegisterBenchmark("list_dated_records_200x1k", [opened](benchmark::State& s) {
        auto api = started(opened);
        api->list_dated_tasks();
        for (auto _ : s) benchmark::DoNotOptimize(api->list_dated_tasks());
      }));
  // A query with every kind of term: tokens read where the words match.
  const Json query = "passport -visa due:week #travel";
  const std::string queried = "[" + query.dump() + "]";
  configure(
      benchmark::RegisterBenchmark("search_query_200x1k", [opened, queried](benchmark::State& s) {
        auto api = started(opened);
        benchmark::DoNotOptimize(api->call("search_checklists", queried));
        for (auto _ : s) benchmark::DoNotOptimize(api->call("search_checklists", queried));
      }));
}

}  // namespace
}  // namespace tickwell

int main(int argc, char** argv) {
  using namespace tickwell;
  benchmark::Initialize(&argc, argv);
  const char* data = std::getenv("TICKWELL_BENCH_DATA");
  if (data == nullptr || *data == '\0') {
    std::fprintf(stderr, "library_bench: set TICKWELL_BENCH_DATA (bench/run does)\n");
    return 1;
  }
  int status = 0;
  try {
    bench::TemporaryHome home;
    register_figures(make_library(data));
    benchmark::RunSpecifiedBenchmarks();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "library_bench: %s\n", e.what());
    status = 1;
  }
  benchmark::Shutdown();
  return status;
}
