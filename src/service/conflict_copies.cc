// Which checklist files are conflict copies, the merge that takes a copy's
// tasks back into its checklist, and the folder that keeps merged copies.
#include "service/conflict_copies.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "records/checklist_merge.h"
#include "service/checklist_files.h"
#include "storage/paths.h"

namespace tickwell {

namespace fs = std::filesystem;

namespace {

void collect_ids(const std::vector<Task>& tasks, std::unordered_map<std::string, int>& counts) {
  for (const Task& task : tasks) {
    ++counts[task.id];
    collect_ids(task.children, counts);
  }
}

// The tasks of `tasks` that the other version holds too, matched as the
// merge matches them (the n-th task with an id, in tree order, to the n-th
// one there); a task it does not hold gives way to its children. Texts are
// left empty: no version before both is known, so two different texts both
// count as changed.
void common_tasks(const std::vector<Task>& tasks, std::unordered_map<std::string, int>& left,
                  std::vector<Task>& out) {
  for (const Task& task : tasks) {
    int& other = left[task.id];
    if (other > 0) {
      --other;
      Task kept{task.id, "", task.done, task.progress, task.created_at, task.collapsed, {}};
      common_tasks(task.children, left, kept.children);
      out.push_back(std::move(kept));
    } else {
      common_tasks(task.children, left, out);
    }
  }
}

bool shares_a_task(const std::vector<Task>& tasks,
                   const std::unordered_map<std::string, int>& ids) {
  for (const Task& task : tasks) {
    if (ids.contains(task.id) || shares_a_task(task.children, ids)) return true;
  }
  return false;
}

// "NAME.tkwl", then "NAME 2.tkwl", "NAME 3.tkwl" ... for the n-th place a copy may be kept.
fs::path kept_copy_path(const fs::path& folder, std::string_view copy_name, int n) {
  if (n == 1) return folder / path_from_text(copy_name);
  const std::string stem = stem_of(path_from_text(copy_name));
  const std::string name(copy_name);
  return folder / path_from_text(stem + " " + std::to_string(n) + name.substr(stem.size()));
}

}  // namespace

std::vector<ConflictCopy> find_conflict_copies(Platform platform, const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::path& path : list_checklist_files(folder))
    names.push_back(path_text(path.filename()));
  std::vector<ConflictCopy> copies;
  for (const std::string& name : names) {
    if (std::optional<ConflictCopyName> found = conflict_copy_name(platform, name, names)) {
      copies.push_back(
          {folder / path_from_text(name), folder / path_from_text(found->checklist), found->form});
    }
  }
  return copies;
}

bool is_copy_of_checklist(const Document& copy, const Document& checklist) {
  if (copy.created_at != checklist.created_at) return false;
  if (copy.tasks.empty() && checklist.tasks.empty()) return true;
  std::unordered_map<std::string, int> ids;
  collect_ids(checklist.tasks, ids);
  return shares_a_task(copy.tasks, ids);
}

Document merge_conflict_copy(const Document& checklist, const Document& copy) {
  // The base holds what both share as the version updated first has it:
  // whatever the later one changed there wins, and a task only one holds
  // counts as added, never as deleted by the other.
  const bool copy_later = copy.updated_at > checklist.updated_at;
  const Document& earlier = copy_later ? checklist : copy;
  const Document& later = copy_later ? copy : checklist;
  Document base;
  base.name = checklist.name;
  base.created_at = checklist.created_at;
  base.updated_at = earlier.updated_at;
  std::unordered_map<std::string, int> in_later;
  collect_ids(later.tasks, in_later);
  common_tasks(earlier.tasks, in_later, base.tasks);

  Document theirs = copy;
  theirs.name = checklist.name;
  theirs.created_at = checklist.created_at;
  Document merged = merge_documents(base, theirs, checklist).document;
  merged.name = checklist.name;
  merged.created_at = checklist.created_at;
  merged.updated_at = std::max({checklist.updated_at, copy.updated_at, checklist.created_at});
  return merged;
}

fs::path keep_merged_copy(const fs::path& folder, std::string_view copy_name,
                          std::string_view bytes) {
  create_folders(folder);
  for (int n = 1;; ++n) {
    const fs::path path = kept_copy_path(folder, copy_name, n);
    if (!path_exists(path)) {
      write_file_atomically(path, bytes);
      return path;
    }
    if (read_file_bytes(path) == std::optional<std::string>(bytes)) return path;
  }
}

bool keeps_merged_copy(const fs::path& folder, std::string_view copy_name, std::string_view bytes) {
  for (int n = 1;; ++n) {
    const fs::path path = kept_copy_path(folder, copy_name, n);
    if (!path_exists(path)) return false;
    if (read_file_bytes(path) == std::optional<std::string>(bytes)) return true;
  }
}

}  // namespace tickwell
