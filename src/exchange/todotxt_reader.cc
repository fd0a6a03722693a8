// The todo.txt reader.
#include "exchange/todotxt_reader.h"

#include "exchange/import_text.h"

namespace tickwell {

ImportedChecklist read_todotxt_checklist(std::string_view source, std::string_view text) {
  check_utf8(source, text);
  ImportedChecklist imported;
  // A byte order mark left in place would hide an "x " at the start of the first line.
  TextLineReader lines(without_byte_order_mark(text));
  std::string_view line;
  while (lines.next(line)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    Task task;
    // Trailing blanks are already gone, so a line of just "x " arrives as "x" and becomes an open
    // task with that text. Leading blanks are kept, so " x a" is open too.
    if (line.starts_with("x ")) {
      task.done = true;
      line.remove_prefix(2);
    }
    task.text = std::string(line);
    imported.tasks.push_back(std::move(task));
  }
  return imported;
}

}  // namespace tickwell
