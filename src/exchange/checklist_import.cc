// The import of a checklist from another program's form.
#include "exchange/checklist_import.h"

#include <stdexcept>
#include <string>

#include "exchange/import_formats.h"
#include "exchange/import_text.h"
#include "exchange/task_ids.h"
#include "records/completion.h"
#include "records/names.h"

namespace tickwell {

// Turns a parsed foreign file into a new checklist on disk. The import reads the text, picks the
// format, parses it, settles the task tree, cleans the document and only then looks for a free
// file name. Settling lists the tasks through pointers into the tree's own vectors, so no list may
// grow or shrink until it ends. It then walks that list backwards: for A with subtasks B and C,
// followed by D, the order is A, D, B, C, and A is settled last.
void settle_imported_tasks(std::vector<Task>& tasks, std::int64_t now) {
  TaskIds ids;
  std::vector<Task*> order;  // each task before its subtasks
  std::vector<std::vector<Task>*> lists{&tasks};
  while (!lists.empty()) {
    std::vector<Task>* list = lists.back();
    lists.pop_back();
    for (Task& task : *list) {
      order.push_back(&task);
      lists.push_back(&task.children);
    }
  }
  // Walking back, a task's subtasks are settled before the task.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Task& task = **it;
    task.id = ids.next();
    task.created_at = now;
    task.collapsed = false;
    if (task.children.empty()) {
      task.done = task.done || task.progress >= 100;
    } else {
      // The subtasks alone decide: a task marked done with one open subtask becomes open.
      bool all = true;
      for (const Task& child : task.children) all = all && child.done;
      task.done = all;
    }
  }
}

std::filesystem::path import_checklist(const std::filesystem::path& file,
                                       const std::filesystem::path& folder, std::int64_t now) {
  const std::string source = path_text(file);
  const std::string text = read_import_file(file);
  ImportedChecklist imported = read_import(import_format_of(file, text), source, text);
  if (imported.tasks.empty()) throw std::runtime_error(source + ": it holds no tasks");
  settle_imported_tasks(imported.tasks, now);
  const std::string name =
      normalize_checklist_name(imported.title.empty() ? stem_of(file) : imported.title);
  const Json first_name(name);
  // The tasks are moved out here, so the imported title had to be read before this.
  Document document = sanitize_document_parts(&first_name, nullptr, nullptr, nullptr,
                                              std::move(imported.tasks), now);
  // Another program may take the free name between the look and the write;
  // the write then refuses, and the next free name is taken.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path = resolve_unique_checklist_path(folder, name);
    // The stored name follows the file's number, so it is worked out again for each path tried.
    document.name = name_for_file_stem(name, stem_of(path));
    const GuardedReplace written =
        replace_file_if_unchanged(path, format_document(document), std::nullopt);
    if (written.outcome == GuardedReplace::Outcome::written) return path;
    // Trying again is no answer here: the other program's version has been moved aside, and the
    // user has to be told where.
    if (written.outcome == GuardedReplace::Outcome::displaced && written.displaced) {
      throw std::runtime_error("cannot write " + path_text(path) +
                               ": another program wrote it at the same moment; its version is at " +
                               path_text(*written.displaced));
    }
  }
  throw std::runtime_error("cannot write a new checklist in " + path_text(folder) +
                           ": other programs keep taking its names");
}

}  // namespace tickwell
