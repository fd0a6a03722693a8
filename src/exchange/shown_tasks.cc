// The tasks in list order with the page's figures.
#include "exchange/shown_tasks.h"

#include <utility>

namespace tickwell {

int percent_done(const TaskCounts& counts) {
  if (counts.total == 0) return 0;
  // Rounded half up, as the page rounds.
  const long long p = (2 * counts.progress + counts.total) / (2 * counts.total);
  return p == 100 && counts.progress < 100 * counts.total ? 99 : static_cast<int>(p);
}

ShownTasks shown_tasks(const std::vector<Task>& tasks) {
  ShownTasks shown;
  std::vector<std::size_t> parent_of;  // index into shown.tasks; npos for a top-level task
  constexpr std::size_t NONE = static_cast<std::size_t>(-1);
  // Depth first, each task before its subtasks, with a stack of lists still to walk.
  struct Pending {
    const std::vector<Task>* list;
    std::size_t next;
    std::size_t parent;
    int depth;
  };
  std::vector<Pending> stack{{&tasks, 0, NONE, 0}};
  while (!stack.empty()) {
    Pending& top = stack.back();
    if (top.next == top.list->size()) {
      stack.pop_back();
      continue;
    }
    const Task& task = (*top.list)[top.next++];
    const std::size_t index = shown.tasks.size();
    shown.tasks.push_back({&task, top.depth, false, 0, !task.children.empty()});
    parent_of.push_back(top.parent);
    if (!task.children.empty()) {
      const int depth = top.depth + 1;
      stack.push_back({&task.children, 0, index, depth});
    }
  }
  // Subtasks come after their parent, so walking backwards settles each
  // task's subtasks before the task itself.
  std::vector<TaskCounts> below(shown.tasks.size());
  for (std::size_t i = shown.tasks.size(); i-- > 0;) {
    ShownTask& item = shown.tasks[i];
    const TaskCounts& sub = below[i];
    if (item.parent) {
      item.done = sub.done == sub.total;
      item.completion = percent_done(sub);
    } else {
      item.done = item.task->done || item.task->progress >= 100;
      item.completion = item.done ? 100 : item.task->progress;
    }
    TaskCounts& into = parent_of[i] == NONE ? shown.totals : below[parent_of[i]];
    into.total += sub.total + 1;
    if (item.done) {
      into.done += sub.done + 1;
      into.progress += sub.progress + 100;
    } else {
      into.done += sub.done;
      // An open parent adds its subtasks' roll-up in whole percent, never its own figure.
      into.progress +=
          sub.progress + (item.parent ? sub.progress / sub.total : item.task->progress);
    }
  }
  return shown;
}

}  // namespace tickwell
