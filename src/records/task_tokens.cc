// Tokens in a task's text (task_tokens.h).
#include "records/task_tokens.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdio>

namespace tickwell {

namespace {

using namespace std::chrono;

// The text is a view into the string that was split, so a Word must not outlive that string.
struct Word {
  // Byte offset of the word in the whole text, which lets repeated_text overwrite a day in place.
  std::size_t at = 0;
  std::string_view text;
};

// Only these four ASCII characters split words; a no-break space, for instance, stays inside its
// word.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Splits by alternately skipping spaces and taking the run up to the next one: " a  b" gives "a"
// at 1 and "b" at 4.
std::vector<Word> words_of(std::string_view text) {
  std::vector<Word> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    // Trailing spaces leave an empty run, which is dropped. No word is ever empty, so
    // read_task_tokens may call front() on each.
    if (i > start) words.push_back({start, text.substr(start, i - start)});
  }
  return words;
}

bool digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Expects text that digits() has accepted. The callers pass at most four characters, so the sum
// cannot overflow.
int number(std::string_view text) {
  int n = 0;
  for (char c : text) n = n * 10 + (c - '0');
  return n;
}

// "HH:MM" as minutes since midnight.
std::optional<minutes> parse_time(std::string_view text) {
  // The length is tested first, which makes the index and the substr calls valid. Both parts need
  // two digits, so "9:30" is refused.
  if (text.size() != 5 || text[2] != ':' || !digits(text.substr(0, 2)) ||
      !digits(text.substr(3, 2))) {
    return std::nullopt;
  }
  const int h = number(text.substr(0, 2));
  const int m = number(text.substr(3, 2));
  if (h > 23 || m > 59) return std::nullopt;
  // "09:30" gives 9 * 60 + 30 = 570; the largest result is 1439, for "23:59".
  return minutes(h * 60 + m);
}

std::optional<RepeatRule> parse_repeat(std::string_view text) {
  RepeatRule rule;
  if (!text.empty() && text.front() == '+') {
    rule.from_due = true;
    text.remove_prefix(1);
  }
  // With any "+" gone, one to three digits and a unit letter must remain, which limits the count
  // to 999.
  if (text.size() < 2 || text.size() > 4) return std::nullopt;
  const char unit = text.back();
  if (unit != 'd' && unit != 'w' && unit != 'm' && unit != 'y' && unit != 'b') return std::nullopt;
  const std::string_view count = text.substr(0, text.size() - 1);
  // digits() also refuses an empty count, so front() is reached only when there is a character.
  // Refusing a leading zero rules out a count of 0 as well as forms such as "01w".
  if (!digits(count) || count.front() == '0') return std::nullopt;
  rule.count = number(count);
  rule.unit = unit;
  return rule;
}

// A tag's or context's name: a letter, then letters, digits, "-", "_" and
// "/"; punctuation at its end (as in "#work, ...") is not part of it.
std::optional<std::string> parse_label(std::string_view text) {
  // Strips repeatedly, so "q3)." loses both marks and becomes "q3". A label made only of such
  // marks ends up empty and is refused below.
  while (!text.empty() && std::string_view(".,;:!?)").find(text.back()) != std::string_view::npos) {
    text.remove_suffix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int32_t i = 0;
  const auto length = static_cast<std::int32_t>(text.size());
  bool first = true;
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(text.data(), i, length, c);
    // U8_NEXT moves i past the sequence and sets c negative when the bytes are not valid UTF-8.
    if (c < 0) return std::nullopt;
    // ICU's classes cover letters of every script, not just ASCII.
    const bool letter = u_isalpha(c) != 0;
    if (first && !letter) return std::nullopt;
    if (!letter && !u_isdigit(c) && c != '-' && c != '_' && c != '/') return std::nullopt;
    first = false;
  }
  return std::string(text);
}

// The first valid token of a day kind ("due:", "t:"): where its day lies.
struct DayToken {
  std::size_t day_at = 0;
  Day day;
};

// Applies the same acceptance rules as read_task_tokens, so both settle on the same token; here
// its position is kept instead of its value.
std::optional<DayToken> find_day_token(std::string_view text, std::string_view key) {
  for (const Word& word : words_of(text)) {
    if (word.text.substr(0, key.size()) != key) continue;
    const std::string_view value = word.text.substr(key.size());
    const std::optional<Day> day = parse_iso_day(value.substr(0, 10));
    if (!day) continue;
    // Only a due day may carry a time, and that time must be valid, or the search goes on to the
    // next word.
    if (value.size() == 10 ||
        (key == "due:" && value.size() == 16 && value[10] == 'T' && parse_time(value.substr(11)))) {
      // Points past the key to the first digit of the year: in "pay due:2026-12-20" the word is at
      // 4 and the day at 8.
      return DayToken{word.at + key.size(), *day};
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Day> parse_iso_day(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !digits(text.substr(0, 4)) ||
      !digits(text.substr(5, 2)) || !digits(text.substr(8, 2))) {
    return std::nullopt;
  }
  const Day day{year(number(text.substr(0, 4))), month(number(text.substr(5, 2))),
                std::chrono::day(number(text.substr(8, 2)))};
  // The digits may still name no real day, such as 2026-02-30.
  if (!day.ok()) return std::nullopt;
  return day;
}

std::string format_iso_day(Day day) {
  char out[16];
  std::snprintf(out, sizeof out, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return out;
}

TaskTokens read_task_tokens(std::string_view text) {
  TaskTokens tokens;
  // The bracketed letter must stand alone: "(A) call" has a priority, "(A)call" has none.
  if (text.size() >= 3 && text[0] == '(' && text[1] >= 'A' && text[1] <= 'Z' && text[2] == ')' &&
      (text.size() == 3 || is_space(text[3]))) {
    tokens.priority = text[1];
  }
  for (const Word& word : words_of(text)) {
    const std::string_view w = word.text;
    // A token that fails to parse leaves the field empty, so a later valid one can still fill it.
    if (w.substr(0, 4) == "due:" && !tokens.due) {
      const std::string_view value = w.substr(4);
      const std::optional<Day> day = parse_iso_day(value.substr(0, 10));
      if (day && value.size() == 10) {
        tokens.due = day;
      } else if (day && value.size() == 16 && value[10] == 'T') {
        // Day and time are set together; with a bad time such as T25:00 the whole token is
        // ignored, its day included.
        if (const std::optional<minutes> time = parse_time(value.substr(11))) {
          tokens.due = day;
          tokens.due_time = time;
        }
      }
    } else if (w.substr(0, 2) == "t:" && !tokens.start) {
      tokens.start = parse_iso_day(w.substr(2));
    } else if (w.substr(0, 4) == "rec:" && !tokens.repeat) {
      tokens.repeat = parse_repeat(w.substr(4));
    } else if (w.front() == '#' || w.front() == '@') {
      if (std::optional<std::string> label = parse_label(w.substr(1))) {
        (w.front() == '#' ? tokens.tags : tokens.contexts).push_back(std::move(*label));
      }
    }
  }
  return tokens;
}

Day add_to_day(Day day, int count, char unit) {
  switch (unit) {
    case 'w':
      return Day{sys_days(day) + days(7 * count)};
    case 'm':
    case 'y': {
      // Month arithmetic carries into the year and leaves the day of the month aside, so the
      // result may name a day that does not exist.
      const year_month ym =
          year_month(day.year(), day.month()) + (unit == 'm' ? months(count) : months(12 * count));
      const Day moved{ym.year(), ym.month(), day.day()};
      if (moved.ok()) return moved;
      // 2026-01-31 plus one month would be 31 February, so the last day, 2026-02-28, is taken.
      return Day{year_month_day_last(ym.year(), month_day_last(ym.month()))};
    }
    case 'b': {
      sys_days d = sys_days(day);
      for (int i = 0; i < count; ++i) {
        // Each step moves at least one day and then past the weekend: Friday plus one is Monday,
        // and so is Saturday plus one.
        d += days(1);
        while (weekday(d) == Saturday || weekday(d) == Sunday) d += days(1);
      }
      return Day{d};
    }
    default:
      // Serves 'd' and any unit not listed above.
      return Day{sys_days(day) + days(count)};
  }
}

std::optional<std::string> repeated_text(std::string_view text, Day today) {
  const std::optional<RepeatRule> rule = read_task_tokens(text).repeat;
  if (!rule) return std::nullopt;
  const std::optional<DayToken> due = find_day_token(text, "due:");
  const std::optional<DayToken> start = find_day_token(text, "t:");
  if (!due && !start) return std::nullopt;
  std::string out(text);
  // Replaces just the ten characters of the day, so a time after it and the rest of the text stay
  // as written.
  auto put = [&out](const DayToken& token, Day day) {
    out.replace(token.day_at, 10, format_iso_day(day));
  };
  // The token further on is rewritten first, so that the other's place holds.
  if (due) {
    const Day next = add_to_day(rule->from_due ? due->day : today, rule->count, rule->unit);
    // The distance is measured from the old due day, lateness included. With rec:1w, start
    // 2026-12-18 and due 2026-12-20, ticking on 2026-12-22 gives due 2026-12-29, which is 9 days
    // on, and start 2026-12-27.
    const days moved = sys_days(next) - sys_days(due->day);
    if (start && start->day_at > due->day_at) put(*start, Day{sys_days(start->day) + moved});
    put(*due, next);
    if (start && start->day_at < due->day_at) put(*start, Day{sys_days(start->day) + moved});
  } else {
    // The check above guarantees a start day when there is no due day.
    put(*start, add_to_day(rule->from_due ? start->day : today, rule->count, rule->unit));
  }
  return out;
}

}  // namespace tickwell
