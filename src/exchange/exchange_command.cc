// The export and import commands.
#include "exchange/exchange_command.h"

#include <exception>
#include <string>

#include "exchange/checklist_export.h"
#include "exchange/checklist_import.h"
#include "storage/paths.h"

namespace tickwell {
namespace {

// Runs the two commands, turning exceptions into one line on the error stream and an exit status.
// The checklists folder is asked for inside each try block, so a folder that cannot be found is
// reported like any other failure.
int failed(std::ostream& err, std::string_view program, std::string_view what) {
  err << program << ": " << what << '\n' << std::flush;
  return EXCHANGE_FAILURE_STATUS;
}

}  // namespace

int run_export(ExportFormat format, std::string_view checklist, const ChecklistFolder& folder,
               std::ostream& out, std::ostream& err, std::string_view program) {
  std::string text;
  try {
    // The whole text is built before the output is touched, so a failed export leaves no partial
    // page behind.
    text =
        export_document(format, read_export_checklist(export_checklist_path(checklist, folder())));
  } catch (const std::exception& failure) {
    return failed(err, program, std::string("cannot export ") + failure.what());
  }
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  // Checked after the flush, because a full disk or closed pipe may show only when buffered bytes
  // are really written.
  if (!out) return failed(err, program, "cannot write the export to standard output");
  return 0;
}

int run_import(std::string_view file, const ChecklistFolder& folder, std::int64_t now,
               std::ostream& out, std::ostream& err, std::string_view program) {
  std::filesystem::path path;
  try {
    path = import_checklist(expand_home(file), folder(), now);
  } catch (const std::exception& failure) {
    return failed(err, program, std::string("cannot import ") + failure.what());
  }
  out << path_text(path) << '\n' << std::flush;
  return 0;
}

}  // namespace tickwell
