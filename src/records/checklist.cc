// Task and document sanitisers, their JSON form, and checklist files.
#include "records/checklist.h"

#include <algorithm>

#include "records/clock.h"
#include "records/names.h"
#include "records/record_fields.h"
#include "records/record_writer.h"
#include "records/values.h"
#include "storage/paths.h"

namespace tickwell {

namespace {

// Turns JSON values into complete Task and Document records and back, and moves documents to and
// from files. The tables TASK_FIELDS and DOCUMENT_FIELDS drive both directions, so the code here
// names only the fields that need special rules. A document's members are collected by table
// position, its tasks are sanitised recursively, and sanitize_document_parts then settles the name
// and the times. Loading parses the file's bytes and renames the result after the file; saving
// formats the record and replaces the file atomically.
constexpr std::size_t SUBTASKS = field_index_of(TASK_FIELDS, &Task::children);

// Works down the tree, with `depth` counting from 1. A value that is not an object gives a default
// Task, so a bad array element still yields a task and does not shift its siblings.
Task sanitize_task_at(const Json& value, int depth) {
  Task task;
  if (!value.is_object()) return task;
  const Json* children = nullptr;
  for (const auto& [key, field] : *value.get_ptr<const Json::object_t*>()) {
    if (key == std::get<SUBTASKS>(TASK_FIELDS).name) {  // read once the others are
      children = &field;
    } else {
      // The result is ignored on purpose: keys outside the table are dropped.
      read_task_field(task, key, field);
    }
  }
  // A task at depth 499 still gets its children, which are then at depth 500; theirs are dropped.
  if (children != nullptr && children->is_array() && depth < MAX_TASK_DEPTH) {
    task.children.reserve(children->size());
    for (const Json& child : *children) task.children.push_back(sanitize_task_at(child, depth + 1));
  }
  // Must come after the children are filled in, because `collapsed` can only stay true on a task
  // that has some.
  settle_task(task);
  return task;
}

template <typename Fields, typename Record>
Json record_to_json(const Fields& fields, const Record& record) {
  Json out = Json::object();
  for_each_field(fields, [&](const auto& f) {
    std::string key(f.name);
    // The kind is chosen at compile time because a fixed field, such as the document's version,
    // has no member in the record to read. Subtasks recurse through tasks_to_json and task_to_json
    // back to this function.
    constexpr FieldKind kind = KIND<decltype(f)>;
    if constexpr (kind == FieldKind::fixed) {
      out[key] = FIXED_VALUE;
    } else if constexpr (kind == FieldKind::tasks) {
      out[key] = tasks_to_json(member_of(f, record));
    } else {
      out[key] = member_of(f, record);
    }
  });
  return out;
}

// These positions are found from the member pointers, so they follow the table if its fields are
// reordered.
constexpr std::size_t NAME = field_index_of(DOCUMENT_FIELDS, &Document::name);
constexpr std::size_t CREATED_AT = field_index_of(DOCUMENT_FIELDS, &Document::created_at);
constexpr std::size_t UPDATED_AT = field_index_of(DOCUMENT_FIELDS, &Document::updated_at);

}  // namespace

Task sanitize_task(const Json& value) { return sanitize_task_at(value, 1); }

bool read_task_field(Task& task, std::string_view key, const Json& value) {
  // Stays false for an unknown key, and also for the subtasks, whose key is in the table but whose
  // branch compiles to nothing.
  bool read = false;
  visit_field(TASK_FIELDS, field_index(TASK_FIELDS, key), [&](const auto& f) {
    if constexpr (KIND<decltype(f)> != FieldKind::tasks) {
      sanitize_field(f, task, value);
      read = true;
    }
  });
  return read;
}

Document sanitize_document_parts(const Json* name, const Json* title, const Json* created_at,
                                 const Json* updated_at, std::vector<Task> tasks,
                                 std::int64_t now) {
  Document document;
  document.name = normalize_checklist_name(truthy(name) ? name : title);
  // An absent time and one that coerce_int cannot read both become `now`.
  const std::int64_t created = created_at != nullptr ? coerce_int(*created_at).value_or(now) : now;
  document.created_at = std::max<std::int64_t>(created, 0);
  const std::int64_t updated = updated_at != nullptr
                                   ? coerce_int(*updated_at).value_or(document.created_at)
                                   : document.created_at;
  // Needs the final created_at: with created 100 and updated 40, both end up as 100.
  document.updated_at = std::max(updated, document.created_at);
  document.tasks = std::move(tasks);
  return document;
}

Document sanitize_document_fields(const DocumentValues& values, const Json* name_fallback,
                                  std::vector<Task> tasks, std::int64_t now) {
  return sanitize_document_parts(values[NAME], name_fallback, values[CREATED_AT],
                                 values[UPDATED_AT], std::move(tasks), now);
}

std::vector<Task> sanitize_tasks(const Json* tasks) {
  std::vector<Task> result;
  if (tasks == nullptr || !tasks->is_array()) return result;
  result.reserve(tasks->size());
  for (const Json& task : *tasks) result.push_back(sanitize_task_at(task, 1));
  return result;
}

Document sanitize_document(const Json& value, std::int64_t now) {
  DocumentValues values{};
  const Json* tasks = nullptr;
  std::size_t index = 0;
  for_each_field(DOCUMENT_FIELDS, [&](const auto& f) {
    if constexpr (KIND<decltype(f)> == FieldKind::tasks) {
      tasks = member(value, f.name);
    } else {
      values[index] = member(value, f.name);
    }
    // Counts the tasks field too, although its slot stays null, so that each value lands at the
    // position that NAME, CREATED_AT and UPDATED_AT expect.
    ++index;
  });
  return sanitize_document_fields(values, member(value, DOCUMENT_NAME_FALLBACK),
                                  sanitize_tasks(tasks), now);
}

Document sanitize_document(const Json& value) { return sanitize_document(value, now_ms()); }

Json tasks_to_json(const std::vector<Task>& tasks) {
  Json out = Json::array();
  for (const Task& task : tasks) out.push_back(task_to_json(task));
  return out;
}

Json task_to_json(const Task& task) { return record_to_json(TASK_FIELDS, task); }

Json document_to_json(const Document& document) {
  return record_to_json(DOCUMENT_FIELDS, document);
}

std::string format_document(const Document& document, Platform platform) {
  return detail::format_document_text(document, line_ending(platform));
}

std::optional<Document> load_document_if_available(
    const std::optional<std::filesystem::path>& path) {
  if (!path || !path_exists(*path)) return std::nullopt;
  // The read can still fail after the existence check, for instance when the file is removed in
  // between.
  const std::optional<std::string> bytes = read_file_bytes(*path);
  if (!bytes) return std::nullopt;
  std::optional<Document> document = parse_document_text(*bytes);
  // Replaces whatever name the file stores, so a checklist renamed on disk shows its new name.
  if (document) document->name = stem_of(*path);
  return document;
}

FileStamp write_document_file(const std::filesystem::path& path, const Document& document) {
  return write_file_atomically(path, format_document(document));
}

}  // namespace tickwell
