// The start's first stage and its failure handler.
#include "shell/startup_failure.h"

#include <exception>

#include "storage/platform.h"

namespace tickwell {

// Turns a command line into an exit status by running the steps the caller supplies. Help, usage
// errors and exchanges return early, while a start goes through storage, home expansion and the
// application run, in that order. Whatever is thrown on that path is caught and leaves as a single
// dialog whose text the message function builds.
std::string startup_failure_message(std::string_view description) {
  return std::string(APP_NAME) + " could not start.\n\n" + std::string(description) +
         "\n\nIf the problem continues, run the app once with --reset-data.";
}

int run_start(std::span<const std::string> args, std::string_view program, std::ostream& out,
              std::ostream& err, const StartSteps& steps) {
  const ParsedCommandLine parsed = parse_command_line(args, program);
  switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::help:
      out << parsed.text << std::flush;
      return 0;
    case ParsedCommandLine::Outcome::usage_error:
      err << parsed.text << std::flush;
      return USAGE_ERROR_STATUS;
    case ParsedCommandLine::Outcome::run:
      break;
  }
  if (parsed.values.export_format || parsed.values.import_file) {
    return steps.run_exchange(parsed.values, out, err);
  }
  std::string description;
  try {
    steps.ensure_storage(parsed.values.reset_data);
    std::optional<std::filesystem::path> requested_document;
    // An empty positional counts as none, so the run gets nullopt, not an empty path.
    if (parsed.values.checklist && !parsed.values.checklist->empty()) {
      requested_document = steps.expand_home(*parsed.values.checklist);
    }
    return steps.run_application(requested_document, parsed.values.new_checklist);
  } catch (const std::exception& failure) {
    // Copied, because the exception ends with its handler and the dialog comes after it.
    description = failure.what();
  } catch (...) {
    description = "unknown error";
  }
  steps.show_error_dialog(startup_failure_message(description));
  return STARTUP_FAILURE_STATUS;
}

}  // namespace tickwell
