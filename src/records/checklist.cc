// Task and document sanitisers, their JSON form, and checklist files.
#include "records/checklist.h"

#include <algorithm>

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
    if (key == "id") {
      task.id = coerce_text(field);
    } else if (key == "text") {
      task.text = coerce_text(field);
    } else if (key == "done") {
      task.done = truthy(&field);
    } else if (key == "progress") {
      task.progress = static_cast<int>(std::clamp<std::int64_t>(coerce_int(field).value_or(0), 0, 100));
    } else if (key == "created_at") {
      task.created_at = std::max<std::int64_t>(coerce_int(field).value_or(0), 0);
    } else if (key == "collapsed") {
      collapsed = &field;
    } else if (key == "children") {
      children = &field;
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
  void append(std::string& out, std::size_t level) const {
    const std::size_t length = newline_ + 2 * level;
    if (length <= text_.size()) {
      out.append(text_.data(), length);
    } else {  // a tree deeper than any sanitised one
      out.append(text_.data(), newline_);
      out.append(2 * level, ' ');
    }
  }

 private:
  std::size_t newline_;
  std::string text_;
};

void append_task(std::string& out, const Task& task, const LineStarts& starts, std::size_t depth) {
  const auto line = [&](std::size_t level) { starts.append(out, level); };
  out.push_back('{');
  line(depth + 1);
  out.append("\"id\": ");
  detail::append_ascii_string(out, task.id);
  out.push_back(',');
  line(depth + 1);
  out.append("\"text\": ");
  detail::append_ascii_string(out, task.text);
  out.push_back(',');
  line(depth + 1);
  out.append(task.done ? "\"done\": true," : "\"done\": false,");
  line(depth + 1);
  out.append("\"progress\": ");
  detail::append_integer(out, task.progress);
  out.push_back(',');
  line(depth + 1);
  out.append("\"created_at\": ");
  detail::append_integer(out, task.created_at);
  out.push_back(',');
  line(depth + 1);
  out.append(task.collapsed ? "\"collapsed\": true," : "\"collapsed\": false,");
  line(depth + 1);
  if (task.children.empty()) {
    out.append("\"children\": []");
  } else {
    out.append("\"children\": [");
    bool first = true;
    for (const Task& child : task.children) {
      if (!first) out.push_back(',');
      first = false;
      line(depth + 2);
      append_task(out, child, starts, depth + 2);
    }
    line(depth + 1);
    out.push_back(']');
  }
  line(depth);
  out.push_back('}');
}

}  // namespace

Task sanitize_task(const Json& value) { return sanitize_task_at(value, 1); }

Document sanitize_document_parts(const Json* name, const Json* title, const Json* created_at,
                                 const Json* updated_at, std::vector<Task> tasks,
                                 std::int64_t now) {
  Document document;
  document.name = normalize_checklist_name(truthy(name) ? name : title);
  const std::int64_t created =
      created_at != nullptr ? coerce_int(*created_at).value_or(now) : now;
  document.created_at = std::max<std::int64_t>(created, 0);
  const std::int64_t updated = updated_at != nullptr
                                   ? coerce_int(*updated_at).value_or(document.created_at)
                                   : document.created_at;
  document.updated_at = std::max(updated, document.created_at);
  document.tasks = std::move(tasks);
  return document;
}

Document sanitize_document(const Json& value, std::int64_t now) {
  std::vector<Task> tasks;
  const Json* list = member(value, "tasks");
  if (list != nullptr && list->is_array()) {
    tasks.reserve(list->size());
    for (const Json& task : *list) tasks.push_back(sanitize_task_at(task, 1));
  }
  return sanitize_document_parts(member(value, "name"), member(value, "title"),
                                 member(value, "created_at"), member(value, "updated_at"),
                                 std::move(tasks), now);
}

Document sanitize_document(const Json& value) { return sanitize_document(value, now_ms()); }

Json task_to_json(const Task& task) {
  Json children = Json::array();
  for (const Task& child : task.children) children.push_back(task_to_json(child));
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
  Json tasks = Json::array();
  for (const Task& task : document.tasks) tasks.push_back(task_to_json(task));
  Json out = Json::object();
  out["version"] = 1;
  out["name"] = document.name;
  out["created_at"] = document.created_at;
  out["updated_at"] = document.updated_at;
  out["tasks"] = std::move(tasks);
  return out;
}

std::string format_document(const Document& document, Platform platform) {
  const std::string_view newline = line_ending(platform);
  const LineStarts starts(newline);
  std::string out;
  out.reserve(256 + document.tasks.size() * 256);
  out.push_back('{');
  starts.append(out, 1);
  out.append("\"version\": 1,");
  starts.append(out, 1);
  out.append("\"name\": ");
  detail::append_ascii_string(out, document.name);
  out.push_back(',');
  starts.append(out, 1);
  out.append("\"created_at\": ");
  detail::append_integer(out, document.created_at);
  out.push_back(',');
  starts.append(out, 1);
  out.append("\"updated_at\": ");
  detail::append_integer(out, document.updated_at);
  out.push_back(',');
  starts.append(out, 1);
  if (document.tasks.empty()) {
    out.append("\"tasks\": []");
  } else {
    out.append("\"tasks\": [");
    bool first = true;
    for (const Task& task : document.tasks) {
      if (!first) out.push_back(',');
      first = false;
      starts.append(out, 2);
      append_task(out, task, starts, 2);
    }
    starts.append(out, 1);
    out.push_back(']');
  }
  starts.append(out, 0);
  out.push_back('}');
  return out;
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

void write_document_file(const std::filesystem::path& path, const Document& document) {
  write_file_atomically(path, format_document(document));
}

}  // namespace tickwell
