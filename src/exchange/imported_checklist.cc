// Building the task tree of an import.
#include "exchange/imported_checklist.h"

#include <utility>

namespace tickwell {

// Grows the tree through a stack of pointers to the open tasks, whose size is the current depth; a
// sibling is added only once the earlier one is closed, so a growing list moves no task still
// pointed to.
bool TaskTreeBuilder::open(Task task) {
  if (open_.size() >= static_cast<std::size_t>(MAX_TASK_DEPTH)) return false;
  std::vector<Task>& list = open_.empty() ? roots_ : open_.back()->children;
  list.push_back(std::move(task));
  open_.push_back(&list.back());
  return true;
}

void TaskTreeBuilder::close() {
  if (!open_.empty()) open_.pop_back();
}

std::string too_deep_problem() {
  return "tasks are nested more than " + std::to_string(MAX_TASK_DEPTH) +
         " levels deep, deeper than a checklist holds";
}

}  // namespace tickwell
