// A checklist as a printable web page: self-contained, with no scripts.
#pragma once

#include <string>

#include "records/checklist.h"

namespace tickwell {

// A whole HTML document: the checklist's name as title and heading, how
// much of it is done, then the tasks as nested lists, each with a box
// (ticked when done), its first line, its completion while partly done,
// and the lines after the first (its notes) below it in a quieter style.
// Its own style sheet is inside; a content security policy forbids scripts
// and anything fetched. Never fails.
std::string html_checklist(const Document& document);

}  // namespace tickwell
