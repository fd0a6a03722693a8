// What the exchange tests share: a task tree written as indented lines, and
// the fixtures' folder.
#pragma once

#include <string>
#include <vector>

#include "exchange/shown_tasks.h"
#include "records/checklist.h"

namespace tickwell::testing {

// One line a task, two spaces a level: "[x] text" or "[ ] text (40%)",
// with the box and completion as the page shows them and each line break
// of a text as "|".
inline std::string tree_lines(const std::vector<Task>& tasks) {
  std::string out;
  for (const ShownTask& item : shown_tasks(tasks).tasks) {
    out.append(2 * static_cast<std::size_t>(item.depth), ' ');
    out += item.done ? "[x] " : "[ ] ";
    for (const char c : item.task->text) out.push_back(c == '\n' ? '|' : c);
    if (!item.done && item.completion > 0) out += " (" + std::to_string(item.completion) + "%)";
    out += '\n';
  }
  return out;
}

inline Task task(std::string text, std::vector<Task> children = {}, bool done = false,
                 int progress = 0) {
  Task t;
  t.text = std::move(text);
  t.children = std::move(children);
  t.done = done;
  t.progress = progress;
  return t;
}

inline std::string fixture(const std::string& name) {
  return std::string(TICKWELL_EXCHANGE_FIXTURES) + "/" + name;
}

}  // namespace tickwell::testing
