// Tickwell's command line: one optional checklist path, two flags, and the
// export and import that run without a window, read the way the usual
// command-line parsers read them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tickwell {

// What a run was asked to do.
struct CommandLine {
  std::optional<std::string> checklist;  // the positional argument, as given
  bool new_checklist = false;            // --new-checklist
  bool reset_data = false;               // --reset-data
  // --export FORMAT (one of EXPORT_FORMAT_NAMES): the checklist named by
  // `checklist`, which is then required, written to standard output.
  std::optional<std::string> export_format;
  std::optional<std::string> import_file;  // --import FILE: made a new checklist
};

struct ParsedCommandLine {
  enum class Outcome { run, help, usage_error };
  Outcome outcome = Outcome::run;
  CommandLine values;  // meaningful for `run`
  // For `help`: the help text for standard output (exit status 0). For
  // `usage_error`: the usage line and one error line for standard error
  // (exit status 2). Both end with a line break.
  std::string text;
};

inline constexpr int USAGE_ERROR_STATUS = 2;

// Reads `args` (without the program name). Long options are also taken under
// any unique prefix of their name; options and the positional may come in
// any order; "--" makes every later argument a positional. Help is acted on
// where it stands: a value given to a flag or an ambiguous prefix before it
// is an error at once, while unknown options and surplus positionals are
// reported only after every argument has been read, so "--bogus --help"
// shows the help. --export and --import take a value (the next argument, or
// one attached with "="); neither goes with the other, with the flags, or
// (--import) with a checklist, and --export needs one. `program` names the
// program in the usage line.
ParsedCommandLine parse_command_line(std::span<const std::string> args,
                                     std::string_view program = "tickwell");

}  // namespace tickwell
