// The command-line reader: option matching, help text and usage errors.
#include "shell/command_line.h"

#include <algorithm>
#include <regex>
#include <vector>

namespace tickwell {
namespace {

enum class Flag { help, new_checklist, reset_data };

struct LongOption {
  std::string_view name;
  Flag flag;
};
constexpr LongOption LONG_OPTIONS[] = {
    {"--help", Flag::help},
    {"--new-checklist", Flag::new_checklist},
    {"--reset-data", Flag::reset_data},
};

std::string usage_line(std::string_view program) {
  return "usage: " + std::string(program) + " [-h] [--new-checklist] [--reset-data] [checklist]\n";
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
         "  --reset-data     Delete the saved app settings and browser profile before launch.\n";
}

std::string_view display_name(Flag flag) {
  switch (flag) {
    case Flag::help:
      return "-h/--help";
    case Flag::new_checklist:
      return "--new-checklist";
    case Flag::reset_data:
      return "--reset-data";
  }
  return "";
}

// How one argument reads: a positional, a known flag (perhaps with a value
// attached), an unknown option, or an error found at once.
struct Reading {
  enum class Kind { positional, flag, unknown, error } kind = Kind::positional;
  Flag flag = Flag::help;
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
  static const std::regex pattern(R"(^-\d+$|^-\d*\.\d+$)");
  return std::regex_match(arg, pattern);
}

Reading read_argument(const std::string& arg) {
  Reading r;
  if (arg.size() < 2 || arg[0] != '-') return r;  // "" and "-" are positionals
  for (const LongOption& option : LONG_OPTIONS) {
    if (arg == option.name) return flag_reading(option.flag);
  }
  if (arg == "-h") return flag_reading(Flag::help);

  const size_t equals = arg.find('=');
  const std::string name = arg.substr(0, equals);
  std::optional<std::string> attached;
  if (equals != std::string::npos) attached = arg.substr(equals + 1);
  if (arg[1] == '-') {
    std::vector<const LongOption*> matches;
    for (const LongOption& option : LONG_OPTIONS) {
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
  if (looks_like_negative_number(arg)) return r;
  if (arg.find(' ') != std::string::npos) return r;
  r.kind = Reading::Kind::unknown;
  return r;
}

ParsedCommandLine usage_error(std::string_view program, const std::string& message) {
  ParsedCommandLine parsed;
  parsed.outcome = ParsedCommandLine::Outcome::usage_error;
  parsed.text = usage_line(program) + std::string(program) + ": error: " + message + "\n";
  return parsed;
}

}  // namespace

ParsedCommandLine parse_command_line(std::span<const std::string> args, std::string_view program) {
  ParsedCommandLine parsed;
  std::vector<std::string> unrecognized;
  bool options_ended = false;
  auto take_positional = [&](const std::string& arg) {
    if (parsed.values.checklist) {
      unrecognized.push_back(arg);
    } else {
      parsed.values.checklist = arg;
    }
  };
  for (const std::string& arg : args) {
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
        if (reading.attached) {
          return usage_error(program, "argument " + std::string(display_name(reading.flag)) +
                                          ": ignored explicit argument '" + *reading.attached +
                                          "'");
        }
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
  if (!unrecognized.empty()) {
    std::string list;
    for (const std::string& arg : unrecognized) list += (list.empty() ? "" : " ") + arg;
    return usage_error(program, "unrecognized arguments: " + list);
  }
  return parsed;
}

}  // namespace tickwell
