// What a reader makes of a file to import: a title and a tree of tasks with
// their texts, done flags and progress, built without recursion and never
// deeper than a checklist may be.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "records/checklist.h"

namespace tickwell {

struct ImportedChecklist {
  std::string title;  // "" when the file names none
  std::vector<Task> tasks;
};

// Builds a task tree one task at a time: each task opened goes under the
// innermost task still open.
class TaskTreeBuilder {
 public:
  explicit TaskTreeBuilder(std::vector<Task>& roots) : roots_(roots) {}
  // Adds `task` under the innermost open task (at the top level when none
  // is) and leaves it open. False, adding nothing, when it would lie deeper
  // than MAX_TASK_DEPTH.
  bool open(Task task);
  // Closes the innermost open task; nothing when none is open.
  void close();
  std::size_t depth() const { return open_.size(); }
  Task& innermost() { return *open_.back(); }

 private:
  std::vector<Task>& roots_;
  // The open tasks, outermost first. Only the innermost one's list of
  // subtasks grows, so the others stay where they are.
  std::vector<Task*> open_;
};

// The problem a reader names when a task would lie too deep.
std::string too_deep_problem();

}  // namespace tickwell
