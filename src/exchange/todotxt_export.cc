// The todo.txt writer.
#include "exchange/todotxt_export.h"

#include <vector>

#include "exchange/shown_tasks.h"
#include "exchange/task_text.h"

namespace tickwell {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Appends `text` on one line, without white space at its ends: every run of
// line breaks and white space that holds a line break becomes one space.
// What `out` held before `start` is left alone.
void append_one_line(std::string& out, std::size_t start, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (is_space(text[i]) || text[i] == '\r' || text[i] == '\n')) ++i;
  for (; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') {
      out.push_back(text[i]);
      continue;
    }
    while (out.size() > start && is_space(out.back())) out.pop_back();
    while (i + 1 < text.size() &&
           (text[i + 1] == '\r' || text[i + 1] == '\n' || is_space(text[i + 1]))) {
      ++i;
    }
    out.push_back(' ');
  }
  while (out.size() > start && is_space(out.back())) out.pop_back();
}

}  // namespace

std::string project_tag(std::string_view text) {
  const std::string_view line = split_first_line(text).first;
  std::string tag = "+";
  bool gap = false;
  for (const char c : line) {
    if (is_space(c)) {
      gap = true;
      continue;
    }
    if (gap && tag.size() > 1) tag.push_back('_');
    gap = false;
    tag.push_back(c);
  }
  return tag.size() > 1 ? tag : "";
}

std::string todotxt_checklist(const Document& document) {
  const ShownTasks shown = shown_tasks(document.tasks);
  std::string out;
  std::vector<std::string> tags;  // of the parents of the task at hand, outermost first
  for (const ShownTask& item : shown.tasks) {
    tags.resize(static_cast<std::size_t>(item.depth));
    if (item.done) out += "x ";
    const std::size_t start = out.size();
    append_one_line(out, start, item.task->text);
    for (const std::string& tag : tags) {
      if (tag.empty()) continue;
      if (out.size() > start) out.push_back(' ');
      out += tag;
    }
    out.push_back('\n');
    if (item.parent) tags.push_back(project_tag(item.task->text));
  }
  return out;
}

}  // namespace tickwell
