// The command-line reader: option matching, help text and usage errors.
#include "shell/command_line.h"

#include <algorithm>
#include <regex>
#include <vector>

#include "exchange/export_formats.h"

namespace tickwell {
namespace {

enum class Flag { help, new_checklist, reset_data, export_format, import_file };

struct LongOption {
  std::string_view name;
  Flag flag;
};
// The order here is the order in which an ambiguous prefix lists its matches. The five names
// differ in their first letter, so one letter is enough: "--n" means --new-checklist. A new name
// that shares a first letter would make such short forms ambiguous.
constexpr LongOption LONG_OPTIONS[] = {
    {"--help", Flag::help},
    {"--new-checklist", Flag::new_checklist},
    {"--reset-data", Flag::reset_data},
    {"--export", Flag::export_format},
    {"--import", Flag::import_file},
};

// This decides how parse_command_line treats an attached value: these two flags need one, and the
// others reject it.
bool takes_value(Flag flag) { return flag == Flag::export_format || flag == Flag::import_file; }

std::string usage_line(std::string_view program) {
  return "usage: " + std::string(program) +
         " [-h] [--new-checklist] [--reset-data] [--export FORMAT | --import FILE] [checklist]\n";
}

std::string help_text(std::string_view program) {
  return usage_line(program) +
         "\n"
         "Compact checklist app.\n"
         "\n"
         "positional arguments:\n"
         "  checklist        Optional .tkwl checklist file to open.\n"
         "\n"
         "options:\n"
         "  -h, --help       show this help message and exit\n"
         "  --new-checklist  Create and open a new numbered checklist file.\n"
         "  --reset-data     Delete the saved app settings and browser profile before launch.\n"
         "  --export FORMAT  Write the checklist to standard output as markdown, opml, todotxt\n"
         "                   or html, and open no window.\n"
         "  --import FILE    Make a new checklist from a Markdown, OPML or todo.txt file, print\n"
         "                   its path, and open no window.\n";
}

// This gives the name used in error messages, which is the full one even when the user typed a
// prefix: "--res=1" is reported as --reset-data. The views point at string literals, so they stay
// valid.
std::string_view display_name(Flag flag) {
  switch (flag) {
    case Flag::help:
      return "-h/--help";
    case Flag::new_checklist:
      return "--new-checklist";
    case Flag::reset_data:
      return "--reset-data";
    case Flag::export_format:
      return "--export";
    case Flag::import_file:
      return "--import";
  }
  return "";
}

// How one argument reads: a positional, a known flag (perhaps with a value
// attached), an unknown option, or an error found at once.
struct Reading {
  // The default kind is positional, so read_argument can return an untouched Reading for anything
  // that is not an option.
  enum class Kind { positional, flag, unknown, error } kind = Kind::positional;
  Flag flag = Flag::help;
  // An empty value is not the same as none: "--new-checklist=" attaches "" and is refused, while
  // "--new-checklist" is accepted.
  std::optional<std::string> attached;  // a value given to a flag
  std::string error;
};

Reading flag_reading(Flag flag, std::optional<std::string> attached = std::nullopt) {
  Reading r;
  r.kind = Reading::Kind::flag;
  r.flag = flag;
  r.attached = std::move(attached);
  return r;
}

bool looks_like_negative_number(const std::string& arg) {
  // The pattern is built once, on first use. It accepts "-1", "-.5" and "-1.5", but not "-1." or
  // "-1e3".
  static const std::regex pattern(R"(^-\d+$|^-\d*\.\d+$)");
  return std::regex_match(arg, pattern);
}

// Classifies one argument from its text alone, without changing any state. That lets
// parse_command_line also use it to look ahead at the next argument. The order of the checks
// matters: options come first, then the exceptions that turn a leading dash back into a
// positional, and what remains is unknown.
Reading read_argument(const std::string& arg) {
  Reading r;
  if (arg.size() < 2 || arg[0] != '-') return r;  // "" and "-" are positionals
  // Whole names are tried before prefixes, so an exact name would still win if it were also the
  // start of a longer one.
  for (const LongOption& option : LONG_OPTIONS) {
    if (arg == option.name) return flag_reading(option.flag);
  }
  if (arg == "-h") return flag_reading(Flag::help);

  // Only the first "=" splits the argument, so "--import=a=b" has the value "a=b". Without one,
  // find gives npos and name is the whole argument.
  const size_t equals = arg.find('=');
  const std::string name = arg.substr(0, equals);
  std::optional<std::string> attached;
  if (equals != std::string::npos) attached = arg.substr(equals + 1);
  if (arg[1] == '-') {
    std::vector<const LongOption*> matches;
    for (const LongOption& option : LONG_OPTIONS) {
      // The typed name must be the start of the option's name. For "--=x" the name is just "--",
      // which starts all five, so it is ambiguous. "---" starts none and goes on to the checks
      // below.
      if (option.name.starts_with(name)) matches.push_back(&option);
    }
    if (matches.size() == 1) return flag_reading(matches.front()->flag, attached);
    if (matches.size() > 1) {
      std::string list;
      for (const LongOption* option : matches) {
        list += (list.empty() ? "" : ", ") + std::string(option->name);
      }
      r.kind = Reading::Kind::error;
      r.error = "ambiguous option: " + arg + " could match " + list;
      return r;
    }
  } else if (name == "-h") {
    return flag_reading(Flag::help, attached);
  } else if (arg[1] == 'h') {
    // "-h" with more letters: each further "h" is another -h; anything else
    // is a value given to it.
    const size_t rest = arg.find_first_not_of('h', 1);
    if (rest == std::string::npos) return flag_reading(Flag::help);
    return flag_reading(Flag::help, arg.substr(rest));
  }
  // No option here looks like a number, so "-1" can name a checklist.
  if (looks_like_negative_number(arg)) return r;
  // An argument with a space is taken as a file name, such as "-my list.tkwl". Known options have
  // returned by now, so "--import=my list.md" is not affected.
  if (arg.find(' ') != std::string::npos) return r;
  r.kind = Reading::Kind::unknown;
  return r;
}

// Builds a whole result with default values, so nothing read before the error reaches the caller.
ParsedCommandLine usage_error(std::string_view program, const std::string& message) {
  ParsedCommandLine parsed;
  parsed.outcome = ParsedCommandLine::Outcome::usage_error;
  parsed.text = usage_line(program) + std::string(program) + ": error: " + message + "\n";
  return parsed;
}

// The export and the import run alone: no window, so none of the flags
// about one, and the export of exactly the checklist given.
ParsedCommandLine check_combination(ParsedCommandLine parsed, std::string_view program) {
  const CommandLine& v = parsed.values;
  // When both are given, --export is the one named first, whatever their order on the command
  // line.
  const char* exchange = v.export_format ? "--export" : v.import_file ? "--import" : nullptr;
  if (exchange == nullptr) return parsed;
  const auto not_allowed = [&](const char* other) {
    return usage_error(
        program, "argument " + std::string(exchange) + ": not allowed with argument " + other);
  };
  if (v.export_format && v.import_file) return not_allowed("--import");
  if (v.new_checklist) return not_allowed("--new-checklist");
  if (v.reset_data) return not_allowed("--reset-data");
  if (v.import_file && v.checklist) return not_allowed("checklist");
  // An empty checklist counts as missing for an export, although it is accepted for an ordinary
  // run.
  if (v.export_format && (!v.checklist || v.checklist->empty())) {
    return usage_error(program, "argument --export: a checklist to export is required");
  }
  return parsed;
}

}  // namespace

// Reads the arguments once, from left to right. Errors in a flag's value and help return at once,
// while surplus and unknown arguments are collected and reported after the loop. Rules about which
// options go together come last, when all values are known.
ParsedCommandLine parse_command_line(std::span<const std::string> args, std::string_view program) {
  ParsedCommandLine parsed;
  std::vector<std::string> unrecognized;
  bool options_ended = false;
  // The first positional becomes the checklist and later ones are surplus. The same rule holds
  // before and after "--", so "a -- b" reports "b".
  auto take_positional = [&](const std::string& arg) {
    if (parsed.values.checklist) {
      unrecognized.push_back(arg);
    } else {
      parsed.values.checklist = arg;
    }
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // This check comes before the one for "--", so a second "--" is a positional.
    if (options_ended) {
      take_positional(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    const Reading reading = read_argument(arg);
    switch (reading.kind) {
      case Reading::Kind::positional:
        take_positional(arg);
        break;
      case Reading::Kind::unknown:
        unrecognized.push_back(arg);
        break;
      case Reading::Kind::error:
        return usage_error(program, reading.error);
      case Reading::Kind::flag:
        if (takes_value(reading.flag)) {
          std::optional<std::string> value = reading.attached;
          // The next argument is used only if it reads as a positional, so "--export --help" lacks
          // a value instead of taking "--help" as one. A value that looks like an option has to be
          // attached, as in "--import=-x.md".
          if (!value && i + 1 < args.size() && args[i + 1] != "--" &&
              read_argument(args[i + 1]).kind == Reading::Kind::positional) {
            // Moving the index on keeps the value from being read again as the checklist.
            value = args[++i];
          }
          const std::string option(display_name(reading.flag));
          if (!value) return usage_error(program, "argument " + option + ": expected one argument");
          if (reading.flag == Flag::import_file) {
            parsed.values.import_file = *value;
            break;
          }
          // The format is checked here, before later arguments are read, so a bad one is reported
          // even if --help follows. The match is exact: "Markdown" is refused.
          if (!export_format_named(*value)) {
            std::string choices;
            for (std::string_view name : EXPORT_FORMAT_NAMES) {
              choices += (choices.empty() ? "'" : ", '") + std::string(name) + "'";
            }
            return usage_error(program, "argument " + option + ": invalid choice: '" + *value +
                                            "' (choose from " + choices + ")");
          }
          parsed.values.export_format = *value;
          break;
        }
        if (reading.attached) {
          return usage_error(program, "argument " + std::string(display_name(reading.flag)) +
                                          ": ignored explicit argument '" + *reading.attached +
                                          "'");
        }
        // Whatever was read so far is dropped, including unrecognized arguments, and the rest is
        // never looked at.
        if (reading.flag == Flag::help) {
          ParsedCommandLine help;
          help.outcome = ParsedCommandLine::Outcome::help;
          help.text = help_text(program);
          return help;
        }
        if (reading.flag == Flag::new_checklist) parsed.values.new_checklist = true;
        if (reading.flag == Flag::reset_data) parsed.values.reset_data = true;
        break;
    }
  }
  // This comes before the combination rules, so "--export opml --bogus" reports "--bogus" and not
  // the missing checklist.
  if (!unrecognized.empty()) {
    std::string list;
    for (const std::string& arg : unrecognized) list += (list.empty() ? "" : " ") + arg;
    return usage_error(program, "unrecognized arguments: " + list);
  }
  return check_combination(std::move(parsed), program);
}

}  // namespace tickwell
