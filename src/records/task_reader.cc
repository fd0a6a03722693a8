// Typed readers of task trees and checklist documents: the hot path of
// opening a checklist and of saving the page's state.
#include "records/task_reader.h"

#include <algorithm>
#include <optional>

#include "records/values.h"

namespace tickwell {

namespace detail {

namespace {

bool starts_number(char c) { return c == '-' || (c >= '0' && c <= '9') || c == 'N' || c == 'I'; }

void read_text_field(JsonReader& reader, std::string& out) {
  if (reader.peek() == '"') {
    out.assign(reader.read_string());
  } else {
    out = coerce_text(reader.parse_value());
  }
}

bool read_truthy_field(JsonReader& reader) {
  switch (reader.peek()) {
    case 't':
    case 'f':
      return reader.read_bool();
    case '"':
      return !reader.read_string().empty();
    default: {
      const Json value = reader.parse_value();
      return truthy(&value);
    }
  }
}

std::optional<std::int64_t> read_int_field(JsonReader& reader) {
  const char c = reader.peek();
  if (starts_number(c)) {
    const JsonNumber number = reader.read_number();
    if (number.is_integer) return number.integer;
    return coerce_int(Json(number.floating));
  }
  return coerce_int(reader.parse_value());
}

void read_task(JsonReader& reader, Task& task, int depth);

void read_children(JsonReader& reader, std::vector<Task>& children, int depth) {
  children.clear();
  // Children of a task at the depth limit are dropped, as the sanitiser does.
  if (reader.peek() != '[' || depth >= MAX_TASK_DEPTH) {
    reader.skip_value();
    return;
  }
  if (!reader.enter_array()) return;
  do {
    Task& child = children.emplace_back();
    if (reader.peek() == '{') {
      read_task(reader, child, depth + 1);
    } else {
      reader.skip_value();  // a blank task in its place
    }
  } while (reader.more_elements());
}

void read_task(JsonReader& reader, Task& task, int depth) {
  bool collapsed = false;
  if (reader.enter_object()) {
    do {
      const std::string_view key = reader.read_key();
      // Keys told apart by length first: only "text"/"done" and
      // "progress"/"children" share one.
      switch (key.size()) {
        case 2:
          if (key == "id") {
            read_text_field(reader, task.id);
            continue;
          }
          break;
        case 4:
          if (key == "text") {
            read_text_field(reader, task.text);
            continue;
          }
          if (key == "done") {
            task.done = read_truthy_field(reader);
            continue;
          }
          break;
        case 8:
          if (key == "progress") {
            task.progress = static_cast<int>(
                std::clamp<std::int64_t>(read_int_field(reader).value_or(0), 0, 100));
            continue;
          }
          if (key == "children") {
            read_children(reader, task.children, depth);
            continue;
          }
          break;
        case 9:
          if (key == "collapsed") {
            collapsed = read_truthy_field(reader);
            continue;
          }
          break;
        case 10:
          if (key == "created_at") {
            task.created_at = std::max<std::int64_t>(read_int_field(reader).value_or(0), 0);
            continue;
          }
          break;
        default:
          break;
      }
      reader.skip_value();
    } while (reader.more_members());
  }
  task.collapsed = collapsed && !task.children.empty();
}

}  // namespace

void read_task_list(JsonReader& reader, std::vector<Task>& tasks) {
  // The top-level list behaves as the children of a task at depth 0.
  read_children(reader, tasks, 0);
}

}  // namespace detail

std::optional<Document> parse_document_text(std::string_view text, std::int64_t now) {
  try {
    detail::JsonReader reader(text);
    std::optional<Json> name, title, created_at, updated_at;
    std::vector<Task> tasks;
    if (reader.peek() == '{') {
      if (reader.enter_object()) {
        do {
          const std::string_view key = reader.read_key();
          if (key == "name") {
            name = reader.parse_value();
          } else if (key == "title") {
            title = reader.parse_value();
          } else if (key == "created_at") {
            created_at = reader.parse_value();
          } else if (key == "updated_at") {
            updated_at = reader.parse_value();
          } else if (key == "tasks") {
            detail::read_task_list(reader, tasks);
          } else {
            reader.skip_value();
          }
        } while (reader.more_members());
      }
    } else {
      reader.skip_value();
    }
    reader.finish();
    const auto pointer = [](const std::optional<Json>& v) { return v ? &*v : nullptr; };
    return sanitize_document_parts(pointer(name), pointer(title), pointer(created_at),
                                   pointer(updated_at), std::move(tasks), now);
  } catch (const detail::ParseFailure&) {
    return std::nullopt;
  }
}

std::optional<Document> parse_document_text(std::string_view text) {
  return parse_document_text(text, now_ms());
}

}  // namespace tickwell
