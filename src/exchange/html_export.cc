// The printable page writer.
#include "exchange/html_export.h"

#include <string_view>

#include "exchange/markup_text.h"
#include "exchange/shown_tasks.h"
#include "exchange/task_text.h"

namespace tickwell {
namespace {

// Writes a checklist as one self-contained page with this style sheet inside it. The tasks arrive
// as a flat list with depths, and the writer rebuilds nested lists from them by comparing each
// task's depth with the next one's. Names and task text pass through markup escaping before they
// reach the page. A task's first line goes beside its box, and the remaining lines go into a note
// below.
constexpr std::string_view STYLE = R"(
body { font: 11pt/1.4 sans-serif; color: #111; margin: 2em; }
h1 { font-size: 16pt; margin: 0 0 0.2em; }
.summary { color: #555; margin: 0 0 1em; }
ul { list-style: none; margin: 0; padding-left: 1.6em; }
body > ul { padding-left: 0; }
li { margin: 0.15em 0; break-inside: avoid; }
.box { display: inline-block; width: 0.8em; height: 0.8em; line-height: 0.8em;
  border: 1px solid #333; border-radius: 2px; margin-right: 0.45em; text-align: center;
  font-size: 0.9em; vertical-align: -0.05em; }
.done > .line { color: #666; }
.done > .line .text { text-decoration: line-through; }
.progress { color: #555; font-size: 0.9em; margin-left: 0.4em; }
.note { color: #666; font-size: 0.9em; margin-left: 1.3em; white-space: pre-wrap; }
)";

// Works in two passes: the first makes the line breaks uniform, so "a\r\nb\rc" becomes three
// lines, and the second escapes each line and puts the breaks back between them.
void append_escaped_lines(std::string& out, std::string_view text) {
  // Line breaks show as they are (the note keeps white space), so only
  // "\r\n" and "\r" are made one "\n" first.
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      plain.push_back('\n');
      // Skips the second half of "\r\n", which would otherwise count as two breaks.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      plain.push_back(text[i]);
    }
  }
  std::size_t start = 0;
  // The bound includes the size itself, so text ending in a break still yields its last, empty
  // line.
  while (start <= plain.size()) {
    const std::size_t end = std::min(plain.find('\n', start), plain.size());
    append_markup_escaped(out, std::string_view(plain).substr(start, end - start));
    if (end == plain.size()) break;
    out.push_back('\n');
    start = end + 1;
  }
}

}  // namespace

std::string html_checklist(const Document& document) {
  const ShownTasks shown = shown_tasks(document.tasks);
  // The policy in the head blocks scripts and outside resources. Inline styles have to be allowed,
  // or the style sheet below would be ignored.
  std::string out =
      "<!DOCTYPE html>\n"
      "<html>\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\">\n"
      "<title>";
  append_markup_escaped(out, document.name);
  out += "</title>\n<style>";
  out += STYLE;
  out += "</style>\n</head>\n<body>\n<h1>";
  append_markup_escaped(out, document.name);
  out += "</h1>\n<p class=\"summary\">" + std::to_string(shown.totals.done) + " of " +
         std::to_string(shown.totals.total) + " done, " +
         std::to_string(percent_done(shown.totals)) + "%</p>\n";
  if (shown.tasks.empty()) return out + "</body>\n</html>\n";
  out += "<ul>\n";
  for (std::size_t i = 0; i < shown.tasks.size(); ++i) {
    const ShownTask& item = shown.tasks[i];
    const TextLines lines = split_first_line(item.task->text);
    out += item.done ? "<li class=\"done\">" : "<li>";
    out += "<div class=\"line\"><span class=\"box\">";
    // An open box holds a no-break space, so that it has content just as a ticked one does.
    out += item.done ? "\xE2\x9C\x93" : "&#160;";
    out += "</span><span class=\"text\">";
    append_markup_escaped(out, lines.first);
    out += "</span>";
    if (!item.done && item.completion > 0) {
      out += "<span class=\"progress\">" + std::to_string(item.completion) + "%</span>";
    }
    out += "</div>";
    if (lines.rest) {
      out += "<div class=\"note\">";
      append_escaped_lines(out, *lines.rest);
      out += "</div>";
    }
    // The list item stays open, because its subtasks' list must sit inside it. The closing loop
    // below ends both.
    if (item.parent) {
      out += "\n<ul>\n";
      continue;
    }
    out += "</li>\n";
    // The last task of a branch closes the lists it ends.
    const int next_depth = i + 1 < shown.tasks.size() ? shown.tasks[i + 1].depth : 0;
    // Going from depth 2 to depth 0 closes two lists and the items holding them. After the last
    // task the next depth counts as 0, which leaves only the outermost list to close.
    for (int depth = item.depth; depth > next_depth; --depth) out += "</ul></li>\n";
  }
  out += "</ul>\n</body>\n</html>\n";
  return out;
}

}  // namespace tickwell
