// The Markdown checklist reader.
#include "exchange/markdown_reader.h"

#include <optional>
#include <vector>

#include "exchange/import_text.h"

namespace tickwell {
namespace {

// Turns lines into tasks nested by their indentation. parse_line measures the indent, then strips
// marker, box and progress from a view of the line; the take_ helpers shorten that view only when
// they match. read_markdown_checklist finds the parent by comparing the indent with a stack of
// open items. That stack and the tree builder's must be pushed and popped together, since the top
// of one describes the innermost task of the other.
constexpr std::size_t TAB_WIDTH = 4;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim_end(std::string_view s) {
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}
std::string_view trim_start(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  return s;
}

std::size_t indent_width(std::string_view line) {
  std::size_t width = 0;
  for (const char c : line) {
    if (c == ' ') {
      width += 1;
    } else if (c == '\t') {
      // A tab runs to the next multiple of four: a space and a tab are 4 wide, a tab and a space
      // 5.
      width += TAB_WIDTH - width % TAB_WIDTH;
    } else {
      break;
    }
  }
  return width;
}

// Takes `length` bytes of `text` and the white space after them, when they
// end the text or white space follows.
bool take_with_space(std::string_view& text, std::size_t length) {
  if (length > text.size()) return false;
  if (length < text.size() && !is_blank(text[length])) return false;
  text = trim_start(text.substr(length));
  return true;
}

// "-", "*", "+", "•" or up to 9 digits and "." or ")", then white space or the end.
bool take_marker(std::string_view& text) {
  if (text.starts_with("\xE2\x80\xA2")) return take_with_space(text, 3);
  if (!text.empty() && (text[0] == '-' || text[0] == '*' || text[0] == '+')) {
    return take_with_space(text, 1);
  }
  std::size_t digits = 0;
  while (digits < text.size() && digits < 10 && is_digit(text[digits])) ++digits;
  // Counting stops at 10 digits, enough to refuse a number that is too long. "12. milk" passes
  // with two digits, while "3.5 km" fails later because no white space follows the point.
  if (digits == 0 || digits > 9 || digits >= text.size()) return false;
  if (text[digits] != '.' && text[digits] != ')') return false;
  return take_with_space(text, digits + 1);
}

// "[ ]", "[x]" or "[X]", then white space or the end: whether it is ticked.
std::optional<bool> take_checkbox(std::string_view& text) {
  if (text.size() < 3 || text[0] != '[' || text[2] != ']') return std::nullopt;
  const char mark = text[1];
  if (mark != ' ' && mark != 'x' && mark != 'X') return std::nullopt;
  if (!take_with_space(text, 3)) return std::nullopt;
  return mark != ' ';
}

// " (40%)" at the end, after white space, up to 100: the progress, cut off.
int take_progress(std::string_view& text) {
  if (!text.ends_with("%)")) return 0;
  const std::size_t digits_end = text.size() - 2;
  std::size_t start = digits_end;
  while (start > 0 && digits_end - start < 4 && is_digit(text[start - 1])) --start;
  // For "Paint (40%)" digits_end is 9 and start 7, so count is 2 and the text is cut to "Paint".
  // The test that start is at least 2 keeps the look at start - 2 in range, and leaves a text that
  // is just "(40%)" as it is.
  const std::size_t count = digits_end - start;
  if (count == 0 || count > 3 || start < 2 || text[start - 1] != '(' ||
      !is_blank(text[start - 2])) {
    return 0;
  }
  // One to three digits, so std::stoi can neither throw nor overflow.
  const int value = std::stoi(std::string(text.substr(start, count)));
  if (value > 100) return 0;
  text = trim_end(text.substr(0, start - 1));
  return value;
}

struct Line {
  std::size_t indent = 0;
  std::string_view text;
  bool done = false;
  int progress = 0;
  bool checkbox = false;
  bool marker = false;
};

std::optional<Line> parse_line(std::string_view raw) {
  const std::string_view body = trim_end(raw);
  std::string_view text = trim_start(body);
  if (text.empty()) return std::nullopt;
  Line line;
  // Measured on `body`, which still has its leading white space; `text` has lost it.
  line.indent = indent_width(body);
  line.marker = take_marker(text);
  // Progress is looked for only behind a box, so "- milk (40%)" keeps "(40%)" as part of its text.
  if (const std::optional<bool> ticked = take_checkbox(text)) {
    line.checkbox = true;
    line.done = *ticked;
    line.progress = take_progress(text);
  }
  line.text = text;
  return line;
}

// "# Title": one to six "#" and white space; the title, or nullopt.
std::optional<std::string_view> heading(std::string_view raw) {
  std::string_view text = trim_start(trim_end(raw));
  std::size_t hashes = 0;
  while (hashes < text.size() && text[hashes] == '#') ++hashes;
  // The end is trimmed already, so "# " arrives as "#" and is no title. The size test must come
  // before the look at the character after the hashes.
  if (hashes == 0 || hashes > 6 || hashes == text.size() || !is_blank(text[hashes])) {
    return std::nullopt;
  }
  return trim_start(text.substr(hashes));
}

}  // namespace

ImportedChecklist read_markdown_checklist(std::string_view source, std::string_view text) {
  check_utf8(source, text);
  ImportedChecklist imported;
  TaskTreeBuilder tree(imported.tasks);
  struct Open {
    std::size_t indent;
    bool checkbox;
  };
  std::vector<Open> open;  // beside the builder's open tasks, outermost first
  TextLineReader lines(without_byte_order_mark(text));
  std::string_view raw;
  bool first = true;
  while (lines.next(raw)) {
    // Blank lines leave `first` set, so the title may follow them. Once another line has been
    // seen, a "# " line is read like ordinary text.
    if (first && !trim_start(raw).empty()) {
      first = false;
      if (const std::optional<std::string_view> title = heading(raw)) {
        imported.title = std::string(*title);
        continue;
      }
    }
    const std::optional<Line> line = parse_line(raw);
    if (!line) continue;
    // Nothing is pushed here, so further lines are still compared with the item's own indent: "- [
    // ] a" followed by "  b" and "    c" gives one task of three lines.
    if (!open.empty() && open.back().checkbox && !line->marker && !line->checkbox &&
        line->indent > open.back().indent) {
      std::string& into = tree.innermost().text;
      into.push_back('\n');
      into.append(line->text);
      continue;
    }
    // Closes each item at the same indent or further right, leaving the parent on top. With
    // indents 0, 4 and then 2, the item at 4 is closed and the new one goes under the item at 0.
    while (!open.empty() && open.back().indent >= line->indent) {
      open.pop_back();
      tree.close();
    }
    Task task;
    task.text = std::string(line->text);
    task.done = line->done;
    task.progress = line->progress;
    // fail_at does not return, so `open` never gains an entry for a task the tree refused.
    if (!tree.open(std::move(task))) fail_at(source, lines.number(), too_deep_problem());
    open.push_back({line->indent, line->checkbox});
  }
  return imported;
}

}  // namespace tickwell
