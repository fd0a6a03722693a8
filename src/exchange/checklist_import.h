// Making a new checklist from a Markdown, OPML or todo.txt file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "records/checklist.h"

namespace tickwell {

// Gives each task of the tree a new id (task_ids.h) and `now` as its
// creation time, and settles it as the page settles a paste: a task with
// subtasks is done exactly when they all are, one at 100 % is done, and
// none is folded. Walks the tree without recursion.
void settle_imported_tasks(std::vector<Task>& tasks, std::int64_t now);

// Reads `file` (read_import_file, import_format_of, read_import) and writes
// its tasks as a new checklist in `folder`, named after the file's title or
// else its stem, numbered as new checklists are when the name is taken, and
// returns its path. The file is written crash-safely and never over a file
// that is there, even one that appears meanwhile. Throws
// std::runtime_error, having written nothing, naming the file (and the line)
// when it cannot be read, is not a checklist in its form or holds no task,
// and naming the new file when it cannot be written.
std::filesystem::path import_checklist(const std::filesystem::path& file,
                                       const std::filesystem::path& folder, std::int64_t now);

}  // namespace tickwell
