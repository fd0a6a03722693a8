// What a task's text says beyond its words, as plain tokens other tools of the
// todo.txt family read too: a due day (`due:2026-12-20`, with a time
// `due:2026-12-20T09:30`), a start day (`t:2026-12-18`), a repeat (`rec:1w`
// from the day it is ticked, `rec:+1w` from its due day; units d, w, m, y and
// b for working days), tags (`#work/q3`), contexts (`@home`) and a priority
// (`(A)` to `(Z)` at the start). A token is a whole word (words are separated
// by spaces, tabs and line breaks); one that does not read as its kind is
// plain text. ui/js/task_tokens.js reads them the same way; both are checked
// against the cases in ui/tests/data/task_tokens.json.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tickwell {

using Day = std::chrono::year_month_day;

struct RepeatRule {
  int count = 1;
  char unit = 'd';        // 'd', 'w', 'm', 'y' or 'b' (working days)
  bool from_due = false;  // "+": from the due day, not from the day ticked
};

struct TaskTokens {
  std::optional<Day> due;
  std::optional<std::chrono::minutes> due_time;  // since midnight
  std::optional<Day> start;
  std::optional<RepeatRule> repeat;
  std::vector<std::string> tags;      // without "#", as written
  std::vector<std::string> contexts;  // without "@", as written
  std::optional<char> priority;       // 'A' to 'Z'
};

// The tokens of `text`; the first valid token of each single kind counts.
TaskTokens read_task_tokens(std::string_view text);

// "2026-12-20" as a day; nullopt for anything else (no such day included).
std::optional<Day> parse_iso_day(std::string_view text);
std::string format_iso_day(Day day);

// `day` moved by `count` units: days, weeks, months and years as on a
// calendar (31 January and a month is the last day of February), working
// days each to the next day that is not a Saturday or Sunday.
Day add_to_day(Day day, int count, char unit);

// The text of a repeating task ticked on `today`: its due day moved to the
// next day by its rule (from `today`, or from the due day for "+"), its start
// day by the same number of days (a task with only a start day has that moved
// by the rule). nullopt when the task does not repeat: no valid `rec:`, or no
// day to move.
std::optional<std::string> repeated_text(std::string_view text, Day today);

}  // namespace tickwell
