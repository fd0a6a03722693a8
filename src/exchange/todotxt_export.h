// A checklist in the todo.txt form: one line a task.
#pragma once

#include <string>
#include <string_view>

#include "records/checklist.h"

namespace tickwell {

// One line a task, in list order: "x " first for a done task, then its text
// with its line breaks as spaces, then the first line of each of its
// parents' texts, outermost first, as a "+project" tag. Never fails.
std::string todotxt_checklist(const Document& document);

// The "+project" tag of a parent's text: "+" and its first line, each run
// of white space as one "_", the tag's own "+" signs kept; "" when that
// line has nothing but white space.
std::string project_tag(std::string_view text);

}  // namespace tickwell
