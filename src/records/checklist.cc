// Task and document sanitisers, their JSON form, and checklist files.
#include "records/checklist.h"

#include <algorithm>
#include <cstring>

#include "records/clock.h"
#include "records/json_writer.h"
#include "records/names.h"
#include "records/values.h"
#include "storage/paths.h"

namespace tickwell {

namespace {

Task sanitize_task_at(const Json& value, int depth) {
  Task task;
  if (!value.is_object()) return task;
  const Json* children = nullptr;
  const Json* collapsed = nullptr;
  for (const auto& [key, field] : *value.get_ptr<const Json::object_t*>()) {
    if (key == "collapsed") {
      collapsed = &field;
    } else if (key == "children") {
      children = &field;
    } else {
      read_task_field(task, key, field);
    }
  }
  if (children != nullptr && children->is_array() && depth < MAX_TASK_DEPTH) {
    task.children.reserve(children->size());
    for (const Json& child : *children) task.children.push_back(sanitize_task_at(child, depth + 1));
  }
  task.collapsed = !task.children.empty() && truthy(collapsed);
  return task;
}

// Line breaks with indentation, cut from one prepared text.
class LineStarts {
 public:
  explicit LineStarts(std::string_view newline) : newline_(newline.size()), text_(newline) {
    text_.append(2 * (2 * MAX_TASK_DEPTH + 4), ' ');
  }
  // Bytes of the line start at an indentation level.
  std::size_t size(std::size_t level) const { return newline_ + 2 * level; }
  char* write(char* out, std::size_t level) const {
    const std::size_t length = size(level);
    if (length <= text_.size()) {
      std::memcpy(out, text_.data(), length);
    } else {  // a tree deeper than any sanitised one
      std::memcpy(out, text_.data(), newline_);
      std::memset(out + newline_, ' ', 2 * level);
    }
    return out + length;
  }

 private:
  std::size_t newline_;
  std::string text_;
};

template <std::size_t N>
char* put(char* out, const char (&literal)[N]) {
  std::memcpy(out, literal, N - 1);
  return out + N - 1;
}

// Room for a task's own lines: nine line starts, the keys and the two integers.
constexpr std::size_t TASK_FIXED_TEXT = 256;

void write_task(detail::TextBuffer& buffer, const Task& task, const LineStarts& starts,
                std::size_t depth) {
  char* out = buffer.room(9 * starts.size(depth + 2) + TASK_FIXED_TEXT +
                          detail::max_string_text(task.id.size()) +
                          detail::max_string_text(task.text.size()));
  *out++ = '{';
  out = starts.write(out, depth + 1);
  out = put(out, "\"id\": ");
  out = detail::write_ascii_string(out, task.id);
  *out++ = ',';
  out = starts.write(out, depth + 1);
  out = put(out, "\"text\": ");
  out = detail::write_ascii_string(out, task.text);
  *out++ = ',';
  out = starts.write(out, depth + 1);
  out = task.done ? put(out, "\"done\": true,") : put(out, "\"done\": false,");
  out = starts.write(out, depth + 1);
  out = put(out, "\"progress\": ");
  out = detail::write_integer(out, task.progress);
  *out++ = ',';
  out = starts.write(out, depth + 1);
  out = put(out, "\"created_at\": ");
  out = detail::write_integer(out, task.created_at);
  *out++ = ',';
  out = starts.write(out, depth + 1);
  out = task.collapsed ? put(out, "\"collapsed\": true,") : put(out, "\"collapsed\": false,");
  out = starts.write(out, depth + 1);
  if (task.children.empty()) {
    out = put(out, "\"children\": []");
  } else {
    out = put(out, "\"children\": [");
    bool first = true;
    for (const Task& child : task.children) {
      if (!first) *out++ = ',';
      first = false;
      out = starts.write(out, depth + 2);
      buffer.advance(out);
      write_task(buffer, child, starts, depth + 2);
      out = buffer.room(3 * starts.size(depth + 2) + 8);
    }
    out = starts.write(out, depth + 1);
    *out++ = ']';
  }
  out = starts.write(out, depth);
  *out++ = '}';
  buffer.advance(out);
}

// A rough size of a task tree's text, so that the buffer seldom grows.
std::size_t estimated_text(const std::vector<Task>& tasks, std::size_t depth) {
  std::size_t total = 0;
  for (const Task& task : tasks) {
    total += 150 + 18 * depth + task.id.size() + task.text.size() +
             estimated_text(task.children, depth + 2);
  }
  return total;
}

}  // namespace

Task sanitize_task(const Json& value) { return sanitize_task_at(value, 1); }

bool read_task_field(Task& task, std::string_view key, const Json& value) {
  if (key == "id") {
    task.id = coerce_text(value);
  } else if (key == "text") {
    task.text = coerce_text(value);
  } else if (key == "done") {
    task.done = truthy(&value);
  } else if (key == "progress") {
    task.progress =
        static_cast<int>(std::clamp<std::int64_t>(coerce_int(value).value_or(0), 0, 100));
  } else if (key == "created_at") {
    task.created_at = std::max<std::int64_t>(coerce_int(value).value_or(0), 0);
  } else {
    return false;
  }
  return true;
}

Document sanitize_document_parts(const Json* name, const Json* title, const Json* created_at,
                                 const Json* updated_at, std::vector<Task> tasks,
                                 std::int64_t now) {
  Document document;
  document.name = normalize_checklist_name(truthy(name) ? name : title);
  const std::int64_t created = created_at != nullptr ? coerce_int(*created_at).value_or(now) : now;
  document.created_at = std::max<std::int64_t>(created, 0);
  const std::int64_t updated = updated_at != nullptr
                                   ? coerce_int(*updated_at).value_or(document.created_at)
                                   : document.created_at;
  document.updated_at = std::max(updated, document.created_at);
  document.tasks = std::move(tasks);
  return document;
}

std::vector<Task> sanitize_tasks(const Json* tasks) {
  std::vector<Task> result;
  if (tasks == nullptr || !tasks->is_array()) return result;
  result.reserve(tasks->size());
  for (const Json& task : *tasks) result.push_back(sanitize_task_at(task, 1));
  return result;
}

Document sanitize_document(const Json& value, std::int64_t now) {
  return sanitize_document_parts(member(value, "name"), member(value, "title"),
                                 member(value, "created_at"), member(value, "updated_at"),
                                 sanitize_tasks(member(value, "tasks")), now);
}

Document sanitize_document(const Json& value) { return sanitize_document(value, now_ms()); }

Json tasks_to_json(const std::vector<Task>& tasks) {
  Json out = Json::array();
  for (const Task& task : tasks) out.push_back(task_to_json(task));
  return out;
}

Json task_to_json(const Task& task) {
  Json children = tasks_to_json(task.children);
  Json out = Json::object();
  out["id"] = task.id;
  out["text"] = task.text;
  out["done"] = task.done;
  out["progress"] = task.progress;
  out["created_at"] = task.created_at;
  out["collapsed"] = task.collapsed;
  out["children"] = std::move(children);
  return out;
}

Json document_to_json(const Document& document) {
  Json out = Json::object();
  out["version"] = 1;
  out["name"] = document.name;
  out["created_at"] = document.created_at;
  out["updated_at"] = document.updated_at;
  out["tasks"] = tasks_to_json(document.tasks);
  return out;
}

std::string format_document(const Document& document, Platform platform) {
  const LineStarts starts(line_ending(platform));
  detail::TextBuffer buffer(estimated_text(document.tasks, 2) + 256 + document.name.size());
  char* out = buffer.room(5 * starts.size(1) + 128 + detail::max_string_text(document.name.size()));
  *out++ = '{';
  out = starts.write(out, 1);
  out = put(out, "\"version\": 1,");
  out = starts.write(out, 1);
  out = put(out, "\"name\": ");
  out = detail::write_ascii_string(out, document.name);
  *out++ = ',';
  out = starts.write(out, 1);
  out = put(out, "\"created_at\": ");
  out = detail::write_integer(out, document.created_at);
  *out++ = ',';
  out = starts.write(out, 1);
  out = put(out, "\"updated_at\": ");
  out = detail::write_integer(out, document.updated_at);
  *out++ = ',';
  out = starts.write(out, 1);
  if (document.tasks.empty()) {
    out = put(out, "\"tasks\": []");
  } else {
    out = put(out, "\"tasks\": [");
    bool first = true;
    for (const Task& task : document.tasks) {
      if (!first) *out++ = ',';
      first = false;
      out = starts.write(out, 2);
      buffer.advance(out);
      write_task(buffer, task, starts, 2);
      out = buffer.room(3 * starts.size(2) + 8);
    }
    out = starts.write(out, 1);
    *out++ = ']';
  }
  out = starts.write(out, 0);
  *out++ = '}';
  buffer.advance(out);
  return buffer.take();
}

std::optional<Document> load_document_if_available(
    const std::optional<std::filesystem::path>& path) {
  if (!path || !path_exists(*path)) return std::nullopt;
  const std::optional<std::string> bytes = read_file_bytes(*path);
  if (!bytes) return std::nullopt;
  std::optional<Document> document = parse_document_text(*bytes);
  if (document) document->name = stem_of(*path);
  return document;
}

FileStamp write_document_file(const std::filesystem::path& path, const Document& document) {
  return write_file_atomically(path, format_document(document));
}

}  // namespace tickwell
