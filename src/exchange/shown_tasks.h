// A checklist's tasks in the order they are listed, each with its depth and
// its figures as the page shows them (done by the one rule, completion in
// percent), worked out in one pass without recursion.
#pragma once

#include <cstddef>
#include <vector>

#include "records/checklist.h"

namespace tickwell {

// Figures of a list of tasks with their subtrees, as the page counts them
// (ui/js/tree.js list_counts): `total` tasks, `done` of them, and `progress`,
// the sum of their completion.
struct TaskCounts {
  long long done = 0;
  long long total = 0;
  long long progress = 0;
};

struct ShownTask {
  const Task* task = nullptr;
  int depth = 0;        // 0 for a top-level task
  bool done = false;    // is_done: a parent exactly when all its subtasks are
  int completion = 0;   // percent: a parent's roll-up, 100 for a done task, else its progress
  bool parent = false;  // whether it has subtasks
};

struct ShownTasks {
  std::vector<ShownTask> tasks;  // each before its subtasks
  TaskCounts totals;             // of the whole list
};

// Never fails; `tasks` must outlive the result.
ShownTasks shown_tasks(const std::vector<Task>& tasks);

// How complete counted tasks are together, in whole percent (0 for none);
// 100 only when every one of them is complete.
int percent_done(const TaskCounts& counts);

}  // namespace tickwell
