// The first screenful of a checklist, for a page to show while the whole of
// a large one is still on its way.
#pragma once

#include <cstddef>
#include <vector>

#include "records/checklist.h"

namespace tickwell {

// How many rows a preview holds when the page names no number, and at most.
inline constexpr std::size_t PREVIEW_ROWS = 100;
inline constexpr std::size_t MAX_PREVIEW_ROWS = 1000;

// The most of a task's text a preview holds, in bytes: the page shows no
// more of a text than its first 20,000 characters anyway, and a text of many
// megabytes would make the first screenful as slow as the whole checklist.
inline constexpr std::size_t PREVIEW_TEXT_BYTES = 80 * 1024;

// Copies of the tasks that the first `rows` rows of the list show, top to
// bottom (the subtasks of a collapsed task are not shown), each holding only
// its subtasks among them. A task whose subtasks are not among them keeps its
// first subtask alone, without subtasks of its own, so that it still shows as
// a task with subtasks, folded or open as it is. A text longer than
// PREVIEW_TEXT_BYTES is cut there, before the character that crosses it.
// Nothing for `rows` 0.
std::vector<Task> preview_tasks(const std::vector<Task>& tasks, std::size_t rows);

}  // namespace tickwell
