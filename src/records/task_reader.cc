// Typed readers of task trees and checklist documents: the hot path of
// opening a checklist and of saving the page's state.
#include "records/task_reader.h"

#include <algorithm>
#include <optional>

#include "records/clock.h"
#include "records/values.h"

namespace tickwell {

static_assert(detail::MAX_RECORD_NESTING == 2 * MAX_TASK_DEPTH + 2,
              "a file holding the deepest task tree must be readable, and no deeper one");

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
  // Room for the usual few children (and many top-level tasks) at once.
  children.reserve(depth == 0 ? 256 : 4);
  do {
    Task& child = children.emplace_back();
    if (reader.peek() == '{') {
      read_task(reader, child, depth + 1);
    } else {
      reader.skip_value();  // a blank task in its place
    }
  } while (reader.more_elements());
}

enum class TaskField { id, text, done, progress, created_at, collapsed, children, other };

// The keys in the order the writer gives them, as they stand in the text.
constexpr QuotedKey QUOTED_TASK_KEYS[] = {QuotedKey("\"id\""),         QuotedKey("\"text\""),
                                          QuotedKey("\"done\""),       QuotedKey("\"progress\""),
                                          QuotedKey("\"created_at\""), QuotedKey("\"collapsed\""),
                                          QuotedKey("\"children\"")};

TaskField task_field(std::string_view key) {
  switch (key.size()) {
    case 2:
      return key == "id" ? TaskField::id : TaskField::other;
    case 4:
      if (key == "text") return TaskField::text;
      return key == "done" ? TaskField::done : TaskField::other;
    case 8:
      if (key == "progress") return TaskField::progress;
      return key == "children" ? TaskField::children : TaskField::other;
    case 9:
      return key == "collapsed" ? TaskField::collapsed : TaskField::other;
    case 10:
      return key == "created_at" ? TaskField::created_at : TaskField::other;
    default:
      return TaskField::other;
  }
}

void read_task(JsonReader& reader, Task& task, int depth) {
  bool collapsed = false;
  if (reader.enter_object()) {
    // Files and the page give the keys in the writer's order: the expected
    // key is tried first, byte for byte, before a key is read and looked up.
    std::size_t expected = 0;
    do {
      TaskField field;
      if (expected < std::size(QUOTED_TASK_KEYS) && reader.match_key(QUOTED_TASK_KEYS[expected])) {
        field = static_cast<TaskField>(expected);
      } else {
        field = task_field(reader.read_key());
      }
      expected = static_cast<std::size_t>(field) + 1;
      switch (field) {
        case TaskField::id:
          read_text_field(reader, task.id);
          break;
        case TaskField::text:
          read_text_field(reader, task.text);
          break;
        case TaskField::done:
          task.done = read_truthy_field(reader);
          break;
        case TaskField::progress:
          task.progress = static_cast<int>(
              std::clamp<std::int64_t>(read_int_field(reader).value_or(0), 0, 100));
          break;
        case TaskField::created_at:
          task.created_at = std::max<std::int64_t>(read_int_field(reader).value_or(0), 0);
          break;
        case TaskField::collapsed:
          collapsed = read_truthy_field(reader);
          break;
        case TaskField::children:
          read_children(reader, task.children, depth);
          break;
        case TaskField::other:
          reader.skip_value();
          break;
      }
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
