// The first stage of a start and the failure handler around it: command
// line, storage, the requested checklist, then the application run; any
// failure on the way becomes the start-up failure message.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "shell/command_line.h"

namespace tickwell {

inline constexpr int STARTUP_FAILURE_STATUS = 1;

// "Tickwell could not start.", two line feeds, `description`, two line
// feeds, and the advice to run once with --reset-data.
std::string startup_failure_message(std::string_view description);

// The operations a start is made of; main passes the real ones.
struct StartSteps {
  std::function<void(bool reset_data)> ensure_storage;
  std::function<std::filesystem::path(std::string_view text)> expand_home;
  std::function<int(const std::optional<std::filesystem::path>& requested_document,
                    bool start_new_checklist)>
      run_application;
  std::function<void(std::string_view message)> show_error_dialog;
  // The export or the import the command line asks for, instead of a start:
  // writes to `out` and `err` and returns the exit status.
  std::function<int(const CommandLine& command, std::ostream& out, std::ostream& err)> run_exchange;
};

// Runs a start with `args` (without the program name) and returns the exit
// status: the help on `out` and 0; a usage error on `err` and 2, before any
// step runs; an export or import goes to `run_exchange` and no other step
// runs; otherwise prepares storage, makes the requested document (home
// expansion of a non-empty positional, nothing more) and hands over to the
// application run, returning its status. A failure thrown by any step is
// shown through `show_error_dialog` as the start-up failure message, and the
// result is then STARTUP_FAILURE_STATUS.
int run_start(std::span<const std::string> args, std::string_view program, std::ostream& out,
              std::ostream& err, const StartSteps& steps);

}  // namespace tickwell
