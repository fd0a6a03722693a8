// A checklist as a Markdown checklist, in the form of the page's Copy as
// Markdown (ui/js/paste.js to_markdown) under a heading with its name.
#pragma once

#include <string>

#include "records/checklist.h"

namespace tickwell {

// "# <name>", a blank line, then one item a task, two spaces a level:
// "- [x] text" for a done task, "- [ ] text (40%)" for an open one with
// progress; a line break in a text continues the item on the next line,
// indented under it. Ends with a line break. Never fails.
std::string markdown_checklist(const Document& document);

}  // namespace tickwell
