// The checklist service's whole operations on checklists of 1k, 10k and 100k
// tasks: a page save through the bridge's call (both settings writes, the
// checklist write, the recent list), whole and as one task's change, and an
// initial load opening such a checklist, alone and as the page's call. The data folder (doc_N.json,
// state_N.json) comes from TICKWELL_BENCH_DATA, which bench/run sets; without it the shared
// generator makes the data in a temporary folder. The service's storage lives in a temporary HOME
// and XDG_DATA_HOME of its own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "bench_figures.h"
#include "records/record_file.h"
#include "records/settings.h"
#include "service/checklist_api.h"
#include "storage/locations.h"
#include "storage/paths.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;
using bench::label;
using bench::must_read;

constexpr int SIZES[] = {1000, 10000, 100000};

void run_or_fail(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// The generated checklists, made here when bench/run has not made them.
fs::path data_folder(std::optional<fs::path>& made) {
  if (const char* given = std::getenv("TICKWELL_BENCH_DATA"); given != nullptr && *given) {
    return given;
  }
  made = bench::make_temporary_folder("tickwell-bench-data");
  const fs::path generator = fs::path(__FILE__).parent_path().parent_path().parent_path() /
                             "shared" / "bench" / "gen_checklist.py";
  for (int tasks : SIZES) {
    const std::string common = "python3 '" + generator.string() + "' --tasks " +
                               std::to_string(tasks) + " --seed 1 --out '" + made->string();
    run_or_fail(common + "/doc_" + std::to_string(tasks) + ".json'");
    run_or_fail(common + "/state_" + std::to_string(tasks) + ".json' --client-state");
  }
  return *made;
}

void register_size(const fs::path& data, int tasks) {
  const fs::path doc = data / ("doc_" + std::to_string(tasks) + ".json");
  const fs::path state = data / ("state_" + std::to_string(tasks) + ".json");
  if (!fs::exists(doc) || !fs::exists(state)) return;
  const std::string n = label(tasks);
  const auto configure = [tasks](benchmark::internal::Benchmark* b) {
    bench::configure_figure(b, tasks);
  };

  // The checklist the page works on, in the checklists folder.
  const fs::path checklist = checklist_documents_dir() / ("Bench " + n + ".tkwl");
  write_file_atomically(checklist, must_read(doc));

  // The page sends its state back with the path it was given.
  Json page = *parse_record_text(must_read(state));
  page["documentPath"] = checklist.string();
  std::string arguments = "[";
  arguments += page.dump();
  arguments += ']';

  configure(benchmark::RegisterBenchmark(
      ("save_state_" + n).c_str(), [checklist, arguments](benchmark::State& s) {
        ChecklistApi api(settings_path(), checklist, false);
        api.load_state();
        for (auto _ : s) benchmark::DoNotOptimize(api.call("save_state", arguments));
      }));

  // A keystroke's save: one task's text, sent as a change to the tree the
  // service holds.
  Json bare = page;
  bare.erase("tasks");
  const std::string state_text = bare.dump();
  configure(benchmark::RegisterBenchmark(
      ("save_changes_" + n).c_str(), [checklist, state_text](benchmark::State& s) {
        ChecklistApi api(settings_path(), checklist, false);
        api.load_state();
        Json base = nullptr;
        int typed = 0;
        for (auto _ : s) {
          const std::string arguments = "[" + state_text + "," + base.dump() +
                                        R"(,[{"task":[0],"fields":{"text":"typed )" +
                                        std::to_string(++typed) + R"("}}]])";
          const Json result = Json::parse(api.call("save_changes", arguments));
          if (result.value("ok", false) != true) s.SkipWithError("the changes were refused");
          base = result["revision"];
        }
      }));

  configure(
      benchmark::RegisterBenchmark(("load_state_" + n).c_str(), [checklist](benchmark::State& s) {
        for (auto _ : s) {
          ChecklistApi api(settings_path(), checklist, false);
          ClientState loaded = api.load_state();
          if (loaded.tasks.empty()) s.SkipWithError("the checklist did not open");
          benchmark::DoNotOptimize(loaded);
        }
      }));

  // The page's load_state call: the same opening and the answer's text.
  configure(
      benchmark::RegisterBenchmark(("load_call_" + n).c_str(), [checklist](benchmark::State& s) {
        for (auto _ : s) {
          ChecklistApi api(settings_path(), checklist, false);
          const std::string answer = api.call("load_state", "[]");
          if (answer.size() < 100) s.SkipWithError("the checklist did not open");
          benchmark::DoNotOptimize(answer);
        }
      }));
}

}  // namespace
}  // namespace tickwell

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace tickwell;
  benchmark::Initialize(&argc, argv);
  std::optional<fs::path> made_data;
  int status = 0;
  try {
    bench::TemporaryHome home;
    const fs::path data = data_folder(made_data);
    for (int tasks : SIZES) register_size(data, tasks);
    benchmark::RunSpecifiedBenchmarks();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "service_bench: %s\n", e.what());
    status = 1;
  }
  benchmark::Shutdown();
  std::error_code ec;
  if (made_data) fs::remove_all(*made_data, ec);
  return status;
}
