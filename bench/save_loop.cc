// Saves one checklist through the checklist service again and again, each
// save a changed task as the page sends it, until the process is killed: the
// writer that bench/kill_saves kills.
//
//   save_loop CHECKLIST STATE
//
// CHECKLIST is opened as the launch document; STATE is a page's client state
// (gen_checklist.py --client-state). Storage follows HOME and XDG_DATA_HOME.
// Writes "saving" and a line break to standard output after the first save.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "bench_figures.h"
#include "records/record_file.h"
#include "service/checklist_api.h"
#include "storage/locations.h"

int main(int argc, char** argv) {
  using namespace tickwell;
  if (argc != 3) {
    std::fputs("usage: save_loop CHECKLIST STATE\n", stderr);
    return 2;
  }
  try {
    const std::filesystem::path checklist = std::filesystem::absolute(argv[1]);
    ensure_storage(false);
    ChecklistApi api(settings_path(), checklist, false);
    api.load_state();
    Json page = *parse_record_text(bench::must_read(argv[2]));
    page["documentPath"] = checklist.string();
    for (unsigned long i = 0;; ++i) {
      page["tasks"][0]["text"] = "save " + std::to_string(i);
      api.save_state(page);
      if (i == 0) {
        std::puts("saving");
        std::fflush(stdout);
      }
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "save_loop: %s\n", failure.what());
    return 1;
  }
}
