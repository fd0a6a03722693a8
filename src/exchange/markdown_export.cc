// The Markdown checklist writer.
#include "exchange/markdown_export.h"

#include <string_view>

#include "exchange/shown_tasks.h"

namespace tickwell {
namespace {

// Writes the list from shown_tasks in its order, one item a task, with nesting shown by
// indentation alone. Item lines and the continued lines of a text share append_pad, the latter one
// level deeper.
void append_pad(std::string& out, int depth) {
  out.append(2 * static_cast<std::size_t>(depth), ' ');
}

// The text with each line break continuing under the item.
void append_item_text(std::string& out, std::string_view text, int depth) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      out.push_back(c);
      continue;
    }
    // Steps over the "\n" of a "\r\n", which would otherwise give two breaks.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    out.push_back('\n');
    append_pad(out, depth + 1);
  }
}

}  // namespace

std::string markdown_checklist(const Document& document) {
  const ShownTasks shown = shown_tasks(document.tasks);
  std::string out = "# ";
  append_item_text(out, document.name, -1);
  out += "\n\n";
  for (const ShownTask& item : shown.tasks) {
    append_pad(out, item.depth);
    out += item.done ? "- [x] " : "- [ ] ";
    append_item_text(out, item.task->text, item.depth);
    // A task with subtasks shows no percentage of its own.
    const int own = item.parent ? 0 : item.completion;
    if (own > 0 && own < 100) out += " (" + std::to_string(own) + "%)";
    out.push_back('\n');
  }
  return out;
}

}  // namespace tickwell
