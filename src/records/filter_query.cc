// The query language of the filter and the search across checklists, read
// term by term and matched against one task.
#include "records/filter_query.h"

#include <algorithm>

#include "records/case_fold.h"

namespace tickwell {

namespace {

// Only these four ASCII bytes part terms. The bytes of a no-break space, being none of them, stay
// inside a word.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Changes A to Z alone, so the bytes of a multi-byte UTF-8 character pass through as they are.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Reads word[0] unchecked, so `word` must not be empty; parse_filter_query calls it only with at
// least one byte that is not a space.
FilterTerm read_term(std::string_view word, bool negated) {
  using Kind = FilterTerm::Kind;
  // A lone `#` or `@` names no label and is searched for as text.
  if ((word[0] == '#' || word[0] == '@') && word.size() > 1) {
    return {word[0] == '#' ? Kind::tag : Kind::context, fold_loose(word.substr(1)), negated};
  }
  const std::string lower = ascii_lower(word);
  if (lower.starts_with("due:")) {
    const std::string when = lower.substr(4);
    // An unknown value is no error: `due:soon` falls through and is searched for as the text it
    // is.
    if (when == "today" || when == "overdue" || when == "week" || parse_iso_day(when)) {
      return {Kind::due, when, negated};
    }
  }
  return {Kind::text, fold_loose(word), negated};
}

// Whether a label of a task (a tag or context as written) is `wanted`
// (folded) or nested under it.
bool label_matches(const std::vector<std::string>& labels, std::string_view wanted) {
  return std::any_of(labels.begin(), labels.end(), [&](const std::string& label) {
    const std::string folded = fold_loose(label);
    // The slash must follow at once: `work` takes `work/q3` but not `workshop`. The size test
    // comes first, so the index stays inside the label.
    return folded == wanted || (folded.size() > wanted.size() && folded.starts_with(wanted) &&
                                folded[wanted.size()] == '/');
  });
}

bool due_matches(std::string_view when, const TaskTokens& tokens, bool done, Day today) {
  // A task without a due day gives no hit for any due term, so `-due:today` keeps it.
  if (!tokens.due) return false;
  const Day due = *tokens.due;
  const auto days = [](Day day) { return std::chrono::sys_days(day); };
  if (when == "today") return due == today;
  if (when == "overdue") return !done && days(due) < days(today);
  if (when == "week") {
    // Both ends count: from 2026-12-14 the span runs to 2026-12-20.
    return days(due) >= days(today) && days(due) <= days(today) + std::chrono::days(6);
  }
  return format_iso_day(due) == when;
}

}  // namespace

std::vector<FilterTerm> parse_filter_query(std::string_view s) {
  std::vector<FilterTerm> terms;
  std::size_t i = 0;
  while (i < s.size()) {
    if (is_space(s[i])) {
      ++i;
      continue;
    }
    bool negated = false;
    std::size_t at = i;
    // A `-` before a space or at the end is a text term of its own. Only one sign is taken: `--x`
    // excludes the text `-x`.
    if (s[at] == '-' && at + 1 < s.size() && !is_space(s[at + 1])) {
      negated = true;
      ++at;
    }
    // A quote opens a phrase only at the start of a term; inside a word it is an ordinary
    // character.
    if (s[at] == '"') {
      const std::size_t close = s.find('"', at + 1);
      // A phrase left open runs to the end of the query, as happens while it is being typed.
      const std::size_t end = close == std::string_view::npos ? s.size() : close;
      const std::string_view phrase = s.substr(at + 1, end - at - 1);
      // A blank phrase adds no term; as a text term, an empty value would be found in every task.
      if (std::any_of(phrase.begin(), phrase.end(), [](char c) { return !is_space(c); })) {
        terms.push_back({FilterTerm::Kind::text, fold_loose(phrase), negated});
      }
      i = close == std::string_view::npos ? s.size() : close + 1;
      continue;
    }
    std::size_t end = at;
    while (end < s.size() && !is_space(s[end])) ++end;
    i = end;
    terms.push_back(read_term(s.substr(at, end - at), negated));
  }
  return terms;
}

bool filter_matches(const std::vector<FilterTerm>& terms, std::string_view text,
                    std::string_view folded, bool done, Day today) {
  // Without this, the loop below would reject nothing and every task would match.
  if (terms.empty()) return false;
  std::optional<TaskTokens> tokens;
  const auto read = [&]() -> const TaskTokens& {
    if (!tokens) tokens = read_task_tokens(text);
    return *tokens;
  };
  for (const FilterTerm& term : terms) {
    bool hit = false;
    switch (term.kind) {
      case FilterTerm::Kind::text:
        hit = folded.find(term.value) != std::string_view::npos;
        break;
      case FilterTerm::Kind::tag:
        hit = label_matches(read().tags, term.value);
        break;
      case FilterTerm::Kind::context:
        hit = label_matches(read().contexts, term.value);
        break;
      case FilterTerm::Kind::due:
        hit = due_matches(term.value, read(), done, today);
        break;
    }
    // Fails on a plain term that is missing or a negated one that is found; a single such term
    // settles the answer.
    if (hit == term.negated) return false;
  }
  return true;
}

}  // namespace tickwell
