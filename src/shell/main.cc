// Tickwell's entry point: the real steps of a start, run by run_start.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "exchange/exchange_command.h"
#include "host/web_view_host.h"
#include "records/clock.h"
#include "shell/app_run.h"
#include "shell/error_dialog.h"
#include "shell/process_memory.h"
#include "shell/startup_failure.h"
#include "storage/locations.h"
#include "storage/paths.h"

int main(int argc, char** argv) {
  using namespace tickwell;
  keep_allocator_small();
  // The host sets environment variables for the web engine, which is safe
  // only while the process has one thread: it is made before anything else.
  const std::unique_ptr<WebViewHost> host = make_web_view_host();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string program = argc > 0 ? path_text(std::filesystem::path(argv[0]).filename()) : "";
  if (program.empty()) program = "tickwell";
  const StartSteps steps{
      [](bool reset_data) { ensure_storage(reset_data); },
      [](std::string_view text) { return expand_home(text); },
      [&host](const std::optional<std::filesystem::path>& requested_document,
              bool start_new_checklist) {
        return run_application(*host, native_platform(), requested_document, start_new_checklist);
      },
      [](std::string_view message) { show_error_dialog(message); },
      [&program](const CommandLine& command, std::ostream& out, std::ostream& err) {
        const auto folder = [] { return checklist_documents_dir(); };
        if (command.import_file) {
          return run_import(*command.import_file, folder, now_ms(), out, err, program);
        }
        return run_export(*export_format_named(*command.export_format), *command.checklist, folder,
                          out, err, program);
      },
  };
  return run_start(args, program, std::cout, std::cerr, steps);
}
