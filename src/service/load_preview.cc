// The preview's tasks, and the page operation that hands them out.
#include "service/load_preview.h"

#include <algorithm>
#include <cmath>

#include "service/open_checklist.h"

namespace tickwell {

namespace {

std::string preview_text(const std::string& text) {
  if (text.size() <= PREVIEW_TEXT_BYTES) return text;
  // The text is longer than the limit here, so text[end] is valid: the first byte left out. While
  // that is a UTF-8 continuation byte, the cut moves back to the character's start.
  std::size_t end = PREVIEW_TEXT_BYTES;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

Task without_children(const Task& task) {
  return Task{task.id, preview_text(task.text), task.done, task.progress, task.created_at, false,
              {}};
}

// `left` is shared by the whole recursion, so rows are counted parent first: with 3, "a(b(c d) e)
// f" spends them on a, b and c.
void add_rows(const std::vector<Task>& tasks, std::size_t& left, std::vector<Task>& out) {
  for (const Task& task : tasks) {
    if (left == 0) return;
    --left;
    Task copy = without_children(task);
    copy.collapsed = task.collapsed;
    if (!task.collapsed) add_rows(task.children, left, copy.children);
    // True for a folded task, or when the rows ran out at this one; the child added is not taken
    // from `left`.
    if (copy.children.empty() && !task.children.empty()) {
      copy.children.push_back(without_children(task.children.front()));
    }
    out.push_back(std::move(copy));
  }
}

}  // namespace

std::vector<Task> preview_tasks(const std::vector<Task>& tasks, std::size_t rows) {
  std::vector<Task> out;
  add_rows(tasks, rows, out);
  return out;
}

ClientState OpenChecklist::preview(const Json* rows) const {
  if (!state_ || !cached_document_) throw std::logic_error("no client state is cached");
  std::size_t count = PREVIEW_ROWS;
  if (rows != nullptr && rows->is_number()) {
    const double wanted = rows->get<double>();
    // Negative or non-finite numbers keep the default. The cap comes before the cast, as a double
    // too large for size_t must not be converted; 2.9 gives 2.
    if (std::isfinite(wanted) && wanted >= 0) {
      count = static_cast<std::size_t>(std::min(wanted, static_cast<double>(MAX_PREVIEW_ROWS)));
    }
  }
  // The cached state holds no tasks: copying it copies no tree.
  ClientState preview = *state_;
  preview.tasks = preview_tasks(cached_document_->tasks, count);
  return preview;
}

}  // namespace tickwell
