// The OPML writer.
#include "exchange/opml_export.h"

#include <string_view>

#include "exchange/markup_text.h"
#include "exchange/shown_tasks.h"
#include "exchange/task_text.h"

namespace tickwell {
namespace {

// Writes the list from shown_tasks as nested outline elements in one pass, without recursion. A
// task with subtasks leaves its element open, and the last task beneath it closes it, found by
// comparing its depth with that of the next task. This relies on subtasks directly following their
// parent in the list.
void append_indent(std::string& out, int level) {
  out.append(2 * static_cast<std::size_t>(level), ' ');
}

}  // namespace

std::string opml_checklist(const Document& document) {
  const ShownTasks shown = shown_tasks(document.tasks);
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<opml version=\"2.0\">\n"
      "  <head>\n"
      "    <title>";
  append_markup_escaped(out, document.name);
  out +=
      "</title>\n"
      "  </head>\n"
      "  <body>\n";
  for (std::size_t i = 0; i < shown.tasks.size(); ++i) {
    const ShownTask& item = shown.tasks[i];
    const TextLines lines = split_first_line(item.task->text);
    // Two levels more than the depth, as top-level tasks already lie inside the root and the body.
    append_indent(out, item.depth + 2);
    out += "<outline text=\"";
    append_markup_escaped(out, lines.first);
    out += '"';
    if (lines.rest) {
      out += " _note=\"";
      append_markup_escaped(out, *lines.rest);
      out += '"';
    }
    if (item.done) out += " done=\"true\"";
    if (!item.parent && !item.done && item.completion > 0) {
      out += " progress=\"" + std::to_string(item.completion) + '"';
    }
    if (item.parent) {
      out += ">\n";
      continue;
    }
    out += "/>\n";
    // The last task of a branch closes the outlines it ends.
    const int next_depth = i + 1 < shown.tasks.size() ? shown.tasks[i + 1].depth : 0;
    // Going from depth 2 to 0 writes two end tags, at indent levels 3 and 2, in line with the
    // start tags of the parents at depths 1 and 0. After the last task next_depth is 0, so
    // whatever is still open gets closed.
    for (int depth = item.depth; depth > next_depth; --depth) {
      append_indent(out, depth + 1);
      out += "</outline>\n";
    }
  }
  out +=
      "  </body>\n"
      "</opml>\n";
  return out;
}

}  // namespace tickwell
