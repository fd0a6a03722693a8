// Reads a todo.txt file: one task a line, "x " before a done one; the
// rest of the line (priority, dates, +project and @context tags) is kept as
// the task's text as it stands.
#pragma once

#include <string_view>

#include "exchange/imported_checklist.h"

namespace tickwell {

// `source` names the file in failures. Blank lines are skipped. Throws
// std::runtime_error naming the file and line when the text is not UTF-8.
ImportedChecklist read_todotxt_checklist(std::string_view source, std::string_view text);

}  // namespace tickwell
