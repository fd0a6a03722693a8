// The change summary between two task trees, matched by task id.
#include "records/checklist_changes.h"

#include <map>
#include <string>
#include <utility>

#include "records/record_fields.h"

namespace tickwell {

namespace {

// A task's key: its id and the number of tasks with that id before it in
// tree order, so that empty and repeated ids still pair up in order.
using TaskKey = std::pair<std::string, int>;

struct Place {
  const Task* task;
  TaskKey parent;  // {"", -1} at the top level
};

std::map<TaskKey, Place> index_tasks(const std::vector<Task>& tasks) {
  std::map<TaskKey, Place> index;
  std::map<std::string, int> seen;
  auto walk = [&](auto& self, const std::vector<Task>& list, const TaskKey& parent) -> void {
    for (const Task& task : list) {
      TaskKey key{task.id, seen[task.id]++};
      index.emplace(key, Place{&task, parent});
      self(self, task.children, key);
    }
  };
  walk(walk, tasks, TaskKey{"", -1});
  return index;
}

}  // namespace

ChecklistChanges checklist_changes(const std::vector<Task>& before,
                                   const std::vector<Task>& after) {
  const std::map<TaskKey, Place> old_tasks = index_tasks(before);
  const std::map<TaskKey, Place> new_tasks = index_tasks(after);
  ChecklistChanges changes;
  for (const auto& [key, place] : new_tasks) {
    const auto old = old_tasks.find(key);
    if (old == old_tasks.end()) {
      ++changes.added;
    } else if (!same_task_content(*old->second.task, *place.task) ||
               old->second.parent != place.parent) {
      ++changes.changed;
    }
  }
  for (const auto& [key, place] : old_tasks) {
    if (!new_tasks.contains(key)) ++changes.removed;
  }
  changes.rearranged =
      changes.added == 0 && changes.removed == 0 && changes.changed == 0 && before != after;
  return changes;
}

}  // namespace tickwell
