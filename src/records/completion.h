// The one rule of when a task is done, and ticking by it: a task with
// subtasks is done exactly when all its subtasks are; a task without is done
// when ticked or at 100 %. Ticking a task ticks its branch, unticking it
// unticks its branch, and its parents follow; a repeating task (see
// task_tokens.h) ticked is not done but moved to its next day, its branch
// unticked. The page ticks by the same rule (ui/js/tree.js).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/checklist.h"
#include "records/task_tokens.h"

namespace tickwell {

// Whether `task` is done by the rule, whatever its stored `done` says.
bool is_done(const Task& task);

struct TickOutcome {
  bool found = false;
  // The repeating task's new text when the tick moved it instead.
  std::optional<std::string> repeated;
};
// Ticks (`done`) or unticks the task `id` of `tasks` on the day `today`:
// its branch ticked or unticked (a task at 100 % back to 0), or, for a
// repeating task ticked, its text moved to the next day and its branch
// unticked; then each of its parents done exactly when all its subtasks are.
// Progress is otherwise left as it was: a done task shows as 100 %.
// Changes nothing and says not found when no task has that id.
TickOutcome set_task_done(std::vector<Task>& tasks, std::string_view id, bool done, Day today);

}  // namespace tickwell
