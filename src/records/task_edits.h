// Changes to a task tree as the page sends them: the steps that bring the
// tree it last saved (or received) to the tree it shows now, so that a save
// carries what changed rather than the whole checklist.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "records/checklist.h"
#include "records/json_reader.h"

namespace tickwell {

// One step, applied to the tree as the steps before it left it. A task is
// named by its path: the index of each task on the way down from the top
// level.
struct TaskEdit {
  enum class Kind {
    // In the children of the task at `path` (the top-level list when `path`
    // is empty), `remove` tasks from `start` on give way to `insert`.
    splice,
    // The task at `path` takes the members of `fields` that are task fields
    // other than its children (record_fields.h), each sanitised as the task
    // sanitiser reads it.
    set,
  };
  Kind kind = Kind::set;
  std::vector<std::size_t> path;
  std::size_t start = 0;
  std::size_t remove = 0;
  std::vector<Task> insert;  // sanitised
  Json fields = Json::object();
};

// The edits of a JSON array at the reader's position: each element an object
// {"list": PATH, "start": N, "remove": N, "insert": [TASK...]} or
// {"task": PATH, "fields": {...}}. nullopt (the value still read) when the
// value is not such an array; throws detail::ParseFailure when the text is
// not JSON.
std::optional<std::vector<TaskEdit>> read_task_edits(detail::JsonReader& reader);

// Applies `edits` in order to `tasks`; false when one does not fit (a path
// or a range that is not in the tree), `tasks` then being part-way changed.
// After the edits, the tree holds what sanitize_task gives for the changed
// tasks: a task without children is not collapsed, and nothing lies deeper
// than MAX_TASK_DEPTH.
bool apply_task_edits(std::vector<Task>& tasks, const std::vector<TaskEdit>& edits);

}  // namespace tickwell
