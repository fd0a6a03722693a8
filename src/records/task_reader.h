// Reading tasks straight from record text into Task records, with the same
// result as parsing the generic value and sanitising it.
#pragma once

#include <vector>

#include "records/checklist.h"
#include "records/json_reader.h"

namespace tickwell::detail {

// The next value, sanitised as a list of top-level tasks: its tasks when it is
// an array, no tasks otherwise (the value is still validated).
void read_task_list(JsonReader& reader, std::vector<Task>& tasks);

}  // namespace tickwell::detail
