// When a task is done, and ticking by that rule (completion.h).
#include "records/completion.h"

namespace tickwell {

namespace {

// Unticking takes a task at 100 % back to 0, since it would be done still.
void set_branch(Task& task, bool done) {
  task.done = done;
  if (!done && task.progress >= 100) task.progress = 0;
  for (Task& child : task.children) set_branch(child, done);
}

// The tasks from the top down to the one with `id`; empty when none has it.
bool find_chain(std::vector<Task>& tasks, std::string_view id, std::vector<Task*>& chain) {
  for (Task& task : tasks) {
    chain.push_back(&task);
    if (task.id == id || find_chain(task.children, id, chain)) return true;
    chain.pop_back();
  }
  return false;
}

}  // namespace

bool is_done(const Task& task) {
  if (task.children.empty()) return task.done || task.progress >= 100;
  for (const Task& child : task.children) {
    if (!is_done(child)) return false;
  }
  return true;
}

TickOutcome set_task_done(std::vector<Task>& tasks, std::string_view id, bool done, Day today) {
  TickOutcome outcome;
  std::vector<Task*> chain;
  if (!find_chain(tasks, id, chain)) return outcome;
  outcome.found = true;
  Task& task = *chain.back();
  if (done) {
    if (std::optional<std::string> next = repeated_text(task.text, today)) {
      task.text = *next;
      outcome.repeated = std::move(next);
      done = false;
    }
  }
  set_branch(task, done);
  for (auto parent = chain.rbegin() + 1; parent != chain.rend(); ++parent) {
    (*parent)->done = is_done(**parent);
  }
  return outcome;
}

}  // namespace tickwell
