// What the search across checklists looks for, in the filter's query
// language: words (all must be in the text), `-word` (must not be),
// `"a phrase"`, `#tag` (also its nested tags: `#work` finds `#work/q3`),
// `@context`, `due:today`, `due:overdue` (an open task due before today),
// `due:week` (due today or in the six days after) and `due:2026-12-20`; any
// term may take a `-`. Case and accents do not count (fold_loose). The page's
// filter reads queries the same way (ui/js/filter_query.js); both are
// checked against the cases in ui/tests/data/filter_query.json.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/task_tokens.h"

namespace tickwell {

struct FilterTerm {
  enum class Kind { text, tag, context, due };
  Kind kind = Kind::text;
  // text, tag and context: folded (fold_loose), without the sign; due:
  // "today", "overdue", "week" or an ISO day.
  std::string value;
  bool negated = false;
};

// The terms of the query `text`; none for a query of spaces only.
std::vector<FilterTerm> parse_filter_query(std::string_view text);

// Whether a task matches `terms` (none matches nothing): `text` its text,
// `folded` that as fold_loose gives it, `done` whether it is done by the
// completion rule, on the local day `today`. The text's tokens are read only
// when a term asks for them.
bool filter_matches(const std::vector<FilterTerm>& terms, std::string_view text,
                    std::string_view folded, bool done, Day today);

}  // namespace tickwell
