// Task and document records, their sanitisers, and checklist files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/record_file.h"
#include "storage/paths.h"

namespace tickwell {

struct Task {
  std::string id;
  std::string text;
  bool done = false;
  int progress = 0;             // 0..100
  std::int64_t created_at = 0;  // epoch ms, >= 0
  bool collapsed = false;       // false when there are no children
  std::vector<Task> children;
  bool operator==(const Task&) const = default;
};

struct Document {
  // version is always 1 and is not held.
  std::string name;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;  // >= created_at
  std::vector<Task> tasks;
  bool operator==(const Document&) const = default;
};

// Task trees are cut below this depth when sanitised (top-level tasks are at
// depth 1): deeper children are dropped. No readable file goes deeper, since
// a task at depth 501 lies beyond the reader's nesting limit, and a tree of
// this depth can be saved and read again; the cut keeps the recursion over
// task trees (sanitising, writing, destroying) bounded for values built
// elsewhere.
inline constexpr int MAX_TASK_DEPTH = 500;

// Never fail; any value gives a complete record.
Task sanitize_task(const Json& value);
// Sets the field `key` of `task` from `value` as sanitize_task reads it, for
// every field of the task's table (record_fields.h) but its subtasks; false
// (nothing set) for any other key. A field that depends on the subtasks
// (collapsed) is set as given: settle_task settles it once they are known.
bool read_task_field(Task& task, std::string_view key, const Json& value);
// The sanitised tasks of a JSON array, as a document's "tasks" are read;
// none for anything else or nullptr.
std::vector<Task> sanitize_tasks(const Json* tasks);
Document sanitize_document(const Json& value);
// The same with `now` as the current time.
Document sanitize_document(const Json& value, std::int64_t now);
// sanitize_document of an object holding these members (nullptr: absent) and
// a "tasks" array whose sanitised tasks are `tasks`.
Document sanitize_document_parts(const Json* name, const Json* title, const Json* created_at,
                                 const Json* updated_at, std::vector<Task> tasks, std::int64_t now);

// The sanitised document of a record text, read straight into the records
// without the generic value: equal to sanitize_document(parse_record_text(text)),
// and nullopt exactly when that text is unreadable.
std::optional<Document> parse_document_text(std::string_view text);
std::optional<Document> parse_document_text(std::string_view text, std::int64_t now);

Json task_to_json(const Task& task);
Json tasks_to_json(const std::vector<Task>& tasks);  // an array, in order
Json document_to_json(const Document& document);     // with "version": 1 first
// The record file text of a document (same bytes as format_record(document_to_json(d))).
std::string format_document(const Document& document, Platform platform = native_platform());

// The sanitised document of a checklist file, named after the file's stem;
// nullopt when no path is given, nothing exists there, or it is unreadable.
std::optional<Document> load_document_if_available(
    const std::optional<std::filesystem::path>& path);
// Writes an already sanitised document crash-safely and returns the stamp of
// the file written; throws std::runtime_error naming the path when the file
// system refuses.
FileStamp write_document_file(const std::filesystem::path& path, const Document& document);

}  // namespace tickwell
