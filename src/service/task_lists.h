// Sanitising a JSON array of tasks on its own, as the document sanitiser
// does for its "tasks".
#pragma once

#include <vector>

#include "records/checklist.h"
#include "records/record_file.h"

namespace tickwell {

// The sanitised tasks of a JSON array; none for anything else.
inline std::vector<Task> sanitize_tasks(const Json* tasks) {
  std::vector<Task> result;
  if (tasks == nullptr || !tasks->is_array()) return result;
  result.reserve(tasks->size());
  for (const Json& task : *tasks) result.push_back(sanitize_task(task));
  return result;
}

}  // namespace tickwell
