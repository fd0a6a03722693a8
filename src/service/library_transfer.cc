// The library's changes to checklists other than by the open window: tasks
// appended to or taken out of any checklist within reach (a move between
// checklists and its undo), copies of a checklist, and checklists put back
// from the trash.
#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "records/names.h"
#include "records/record_fields.h"
#include "records/settings.h"
#include "service/document_sync.h"
#include "service/library.h"
#include "storage/locations.h"
#include "storage/paths.h"

namespace tickwell {

namespace fs = std::filesystem;

namespace {

// Every id in `tasks` and their subtasks, in tree order.
void collect_ids(const std::vector<Task>& tasks, std::vector<std::string>& ids) {
  for (const Task& task : tasks) {
    ids.push_back(task.id);
    collect_ids(task.children, ids);
  }
}

// Takes out every task whose id is in `ids`, with its subtasks; returns how
// many were taken (subtasks not counted).
std::size_t remove_ids(std::vector<Task>& tasks, const std::set<std::string>& ids) {
  std::size_t removed = 0;
  for (auto it = tasks.begin(); it != tasks.end();) {
    if (ids.count(it->id) != 0) {
      it = tasks.erase(it);
      ++removed;
      continue;
    }
    removed += remove_ids(it->children, ids);
    settle_task(*it);
    ++it;
  }
  return removed;
}

// A task id as the page makes them: 12 characters of a-z and 0-9.
std::string new_task_id(std::mt19937_64& random) {
  static constexpr char ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<int> pick(0, 35);
  std::string id(12, 'a');
  for (char& c : id) c = ALPHABET[pick(random)];
  return id;
}

// The tasks with new ids; `clear`: unticked, no progress, made `now`.
void renew(std::vector<Task>& tasks, std::mt19937_64& random, bool clear, std::int64_t now) {
  for (Task& task : tasks) {
    task.id = new_task_id(random);
    if (clear) {
      task.done = false;
      task.progress = 0;
      task.created_at = now;
    }
    renew(task.children, random, clear, now);
  }
}

Json ok() {
  Json result = Json::object();
  result["ok"] = true;
  return result;
}

}  // namespace

Json Library::append_tasks(const Json* path_value, const Json* tasks_value) {
  const fs::path path = writable_checklist(path_value, "append_tasks", "cannot add tasks to ");
  const std::string failed = "cannot add tasks to " + path_text(path) + ": ";
  if (tasks_value == nullptr || !tasks_value->is_array()) {
    throw std::runtime_error(failed + "append_tasks needs a list of tasks");
  }
  std::vector<Task> tasks = sanitize_tasks(tasks_value);
  std::vector<std::string> ids;
  collect_ids(tasks, ids);
  std::set<std::string> seen;
  for (const std::string& id : ids) {
    if (id.empty()) throw std::runtime_error(failed + "a task has no id");
    if (!seen.insert(id).second)
      throw std::runtime_error(failed + "the id " + id + " is given twice");
  }
  if (tasks.empty()) return ok();

  DocumentSync sync(env_);
  const std::shared_ptr<const Document> base = sync.open(path);
  if (!base) throw std::runtime_error(failed + "it cannot be read as a checklist");
  std::vector<std::string> held;
  collect_ids(base->tasks, held);
  for (const std::string& id : held) {
    if (seen.count(id) != 0) throw std::runtime_error(failed + "it already has a task " + id);
  }
  auto appended = std::make_shared<Document>(*base);
  appended->tasks.insert(appended->tasks.end(), std::make_move_iterator(tasks.begin()),
                         std::make_move_iterator(tasks.end()));
  appended->updated_at = std::max(appended->updated_at, env_.now_ms());
  // Written as every save is: another writer's change that lands meanwhile
  // (the window holding this checklist, too) is merged, never replaced.
  sync.write(path, appended, base);
  return ok();
}

Json Library::remove_tasks(const Json* path_value, const Json* ids_value) {
  const fs::path path = writable_checklist(path_value, "remove_tasks", "cannot take tasks out of ");
  const std::string failed = "cannot take tasks out of " + path_text(path) + ": ";
  std::set<std::string> ids;
  if (ids_value != nullptr && ids_value->is_array()) {
    for (const Json& id : *ids_value) {
      if (id.is_string() && !id.get_ref<const std::string&>().empty()) {
        ids.insert(id.get<std::string>());
      }
    }
  }
  if (ids.empty() || ids.size() != (ids_value != nullptr ? ids_value->size() : 0)) {
    throw std::runtime_error(failed + "remove_tasks needs a list of task ids");
  }
  DocumentSync sync(env_);
  const std::shared_ptr<const Document> base = sync.open(path);
  if (!base) throw std::runtime_error(failed + "it cannot be read as a checklist");
  auto trimmed = std::make_shared<Document>(*base);
  const std::size_t removed = remove_ids(trimmed->tasks, ids);
  Json result = ok();
  result["removed"] = removed;
  if (removed == 0) return result;
  trimmed->updated_at = std::max(trimmed->updated_at, env_.now_ms());
  sync.write(path, trimmed, base);
  return result;
}

Json Library::duplicate(const Json* path_value, const Json* as_template) {
  const bool clear =
      as_template != nullptr && as_template->is_boolean() && as_template->get<bool>();
  const fs::path source =
      writable_checklist(path_value, "duplicate_checklist", "cannot make a copy of ");
  DocumentSync sync(env_);
  const std::shared_ptr<const Document> original = sync.open(source);
  if (!original) {
    throw std::runtime_error("cannot make a copy of " + path_text(source) +
                             ": it cannot be read as a checklist");
  }
  const std::int64_t now = env_.now_ms();
  std::vector<Task> tasks = original->tasks;
  std::mt19937_64 random(std::random_device{}());
  renew(tasks, random, clear, now);
  // The copy is named as a new checklist of that name would be: numbered.
  const std::string normalized = normalize_checklist_name(original->name);
  const fs::path path = unique_checklist_path(normalized);
  const Json name(name_for_file_stem(normalized, path_text(path.stem())));
  const Document copy =
      sanitize_document_parts(&name, nullptr, nullptr, nullptr, std::move(tasks), now);
  write_document_file(path, copy);
  Json result = ok();
  result["path"] = path_text(path);
  result["name"] = copy.name;
  return result;
}

Json Library::add(const Json* name_value) {
  const std::string normalized = normalize_checklist_name(name_value);
  const fs::path path = unique_checklist_path(normalized);
  const Json name(name_for_file_stem(normalized, path_text(path.stem())));
  const Document document =
      sanitize_document_parts(&name, nullptr, nullptr, nullptr, {}, env_.now_ms());
  write_document_file(path, document);
  Json result = ok();
  result["path"] = path_text(path);
  result["name"] = document.name;
  return result;
}

std::vector<TrashedFile> Library::trashed() {
  std::vector<TrashedFile> files;
  for (TrashedFile& file : env_.list_trash()) {
    if (is_checklist_file_name(native_platform(), path_text(file.original.filename()))) {
      files.push_back(std::move(file));
    }
  }
  std::stable_sort(files.begin(), files.end(), [](const TrashedFile& a, const TrashedFile& b) {
    return a.deleted_at_ms > b.deleted_at_ms;
  });
  return files;
}

Json Library::restore(const Json* path_value) {
  if (path_value == nullptr || !path_value->is_string()) {
    throw std::runtime_error("restore_checklist needs the path the checklist had");
  }
  const fs::path path = path_from_text(path_value->get_ref<const std::string&>());
  // The latest one trashed from that place: the one a delete just sent there.
  const std::vector<TrashedFile> files = trashed();
  const auto found = std::find_if(files.begin(), files.end(), [&](const TrashedFile& file) {
    return path_text(file.original) == path_text(path);
  });
  if (found == files.end()) {
    throw std::runtime_error("cannot restore " + path_text(path) +
                             " from the trash: no checklist from there is in the trash");
  }
  env_.restore_from_trash(*found);
  // One outside the checklists folder is within reach again as a recent one.
  const fs::path folder = path.parent_path();
  if (!same_file(folder, checklist_documents_dir())) {
    Settings& settings = settings_.settings();
    settings.recent_files = prepend_recent_file(settings.recent_files, path_text(path));
    settings_.save();
  }
  Json result = ok();
  result["path"] = path_text(path);
  return result;
}

}  // namespace tickwell
