// Reading the page's task edits and applying them to a held tree.
#include "records/task_edits.h"

#include <utility>

#include "records/record_fields.h"
#include "records/task_reader.h"
#include "records/values.h"

namespace tickwell {

namespace {

// A count or an index: a JSON integer from 0 up.
std::optional<std::size_t> index_of(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::size_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::size_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

std::optional<std::vector<std::size_t>> path_of(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::size_t> path;
  path.reserve(value.size());
  for (const Json& step : value) {
    const std::optional<std::size_t> i = index_of(step);
    if (!i) return std::nullopt;
    path.push_back(*i);
  }
  return path;
}

// One edit object at the reader's position; nullopt when it is not one.
std::optional<TaskEdit> read_edit(detail::JsonReader& reader) {
  if (reader.peek() != '{') {
    reader.skip_value();
    return std::nullopt;
  }
  TaskEdit edit;
  bool has_list = false, has_task = false, well_formed = true;
  if (reader.enter_object()) {
    do {
      const std::string_view key = reader.read_key();
      if (key == "insert") {
        detail::read_task_list(reader, edit.insert);
        continue;
      }
      if (key != "list" && key != "task" && key != "start" && key != "remove" && key != "fields") {
        reader.skip_value();
        continue;
      }
      const std::string name(key);
      const Json value = reader.parse_value();
      if (name == "list" || name == "task") {
        std::optional<std::vector<std::size_t>> path = path_of(value);
        well_formed = well_formed && path.has_value();
        if (path) edit.path = std::move(*path);
        (name == "list" ? has_list : has_task) = true;
      } else if (name == "fields") {
        well_formed = well_formed && value.is_object();
        if (value.is_object()) edit.fields = value;
      } else {
        const std::optional<std::size_t> n = index_of(value);
        well_formed = well_formed && n.has_value();
        (name == "start" ? edit.start : edit.remove) = n.value_or(0);
      }
    } while (reader.more_members());
  }
  if (!well_formed || has_list == has_task) return std::nullopt;
  edit.kind = has_list ? TaskEdit::Kind::splice : TaskEdit::Kind::set;
  return edit;
}

// The task at `path`, or nullptr when the path leaves the tree.
Task* task_at(std::vector<Task>& tasks, const std::vector<std::size_t>& path) {
  std::vector<Task>* list = &tasks;
  Task* task = nullptr;
  for (const std::size_t i : path) {
    if (i >= list->size()) return nullptr;
    task = &(*list)[i];
    list = &task->children;
  }
  return task;
}

void set_fields(Task& task, const Json& fields) {
  // What depends on the subtasks is settled once the whole tree is known.
  for (const auto& [key, value] : fields.items()) read_task_field(task, key, value);
}

// Drops what lies below MAX_TASK_DEPTH under a task placed at `depth`.
void cut_below_depth_limit(Task& task, int depth) {
  if (depth >= MAX_TASK_DEPTH) {
    task.children.clear();
    return;
  }
  for (Task& child : task.children) cut_below_depth_limit(child, depth + 1);
}

// Every task as the sanitiser gives it, now that its subtasks are known.
void settle_tasks(std::vector<Task>& tasks) {
  for (Task& task : tasks) {
    settle_task(task);
    settle_tasks(task.children);
  }
}

}  // namespace

std::optional<std::vector<TaskEdit>> read_task_edits(detail::JsonReader& reader) {
  if (reader.peek() != '[') {
    reader.skip_value();
    return std::nullopt;
  }
  std::vector<TaskEdit> edits;
  bool well_formed = true;
  if (reader.enter_array()) {
    do {
      std::optional<TaskEdit> edit = read_edit(reader);
      if (edit) {
        edits.push_back(std::move(*edit));
      } else {
        well_formed = false;
      }
    } while (reader.more_elements());
  }
  if (!well_formed) return std::nullopt;
  return edits;
}

bool apply_task_edits(std::vector<Task>& tasks, const std::vector<TaskEdit>& edits) {
  for (const TaskEdit& edit : edits) {
    if (edit.kind == TaskEdit::Kind::set) {
      Task* task = edit.path.empty() ? nullptr : task_at(tasks, edit.path);
      if (task == nullptr) return false;
      set_fields(*task, edit.fields);
      continue;
    }
    std::vector<Task>* list = &tasks;
    if (!edit.path.empty()) {
      Task* owner = task_at(tasks, edit.path);
      if (owner == nullptr) return false;
      list = &owner->children;
    }
    if (edit.start > list->size() || edit.remove > list->size() - edit.start) return false;
    const auto first = list->begin() + static_cast<std::ptrdiff_t>(edit.start);
    const auto removed_end = list->erase(first, first + static_cast<std::ptrdiff_t>(edit.remove));
    auto placed = list->insert(removed_end, edit.insert.begin(), edit.insert.end());
    // The top level is depth 1: the children of the task at `path` lie at
    // depth path.size() + 1.
    for (std::size_t k = 0; k < edit.insert.size(); ++k, ++placed) {
      cut_below_depth_limit(*placed, static_cast<int>(edit.path.size()) + 1);
    }
  }
  settle_tasks(tasks);
  return true;
}

}  // namespace tickwell
