// Reads a Markdown checklist as the page reads a paste (ui/js/paste.js):
// "- [ ] text", "- [x] text", "* ", "+ ", "1. " items or plain lines, each a
// task, nested by indentation; a plain line indented under an item with a
// box goes on with its text; "(40%)" after an item's text is its progress.
// A "# heading" before the first task is the checklist's title.
#pragma once

#include <string_view>

#include "exchange/imported_checklist.h"

namespace tickwell {

// `source` names the file in failures. Throws std::runtime_error naming the
// file and line when the text is not UTF-8 or nests deeper than a checklist
// may.
ImportedChecklist read_markdown_checklist(std::string_view source, std::string_view text);

}  // namespace tickwell
