// A checklist as an OPML 2.0 outline.
#pragma once

#include <string>

#include "records/checklist.h"

namespace tickwell {

// The checklist's name as the head's title, and one outline a task, nested
// as the tasks are: its first line as "text", the lines after it as
// "_note", done="true" for a done task and progress="40" for an open task
// without subtasks that has progress. Never fails.
std::string opml_checklist(const Document& document);

}  // namespace tickwell
