// The library: the checklists within reach listed, searched, opened and
// moved to the trash.
#include "service/library.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "records/clock.h"
#include "records/completion.h"
#include "records/document_kind.h"
#include "records/read_problems.h"
#include "records/values.h"
#include "service/checklist_files.h"
#include "service/document_sync.h"
#include "storage/locations.h"
#include "storage/paths.h"

namespace tickwell {

namespace fs = std::filesystem;

namespace {

// The path a page operation names: a string with something other than white
// space, home-expanded. Throws std::runtime_error for anything else.
fs::path checklist_path_argument(const Json* value, const char* operation) {
  // The order of the tests matters: the pointer is checked before it is followed, and the type
  // before the text is taken as a string reference.
  if (value == nullptr || !value->is_string() || is_blank(value->get_ref<const std::string&>())) {
    throw std::runtime_error(std::string(operation) + " needs the path of a checklist file");
  }
  return expand_home(value->get_ref<const std::string&>());
}

// Why `path` is no checklist file, or nullopt when it is one.
std::optional<std::string> not_a_checklist_file(const fs::path& path) {
  // The checks run from existence to name, so a missing file with a good name is reported as
  // missing. The text is the tail of a sentence: callers put it after something like "cannot open
  // <path>: ".
  if (!path_exists(path)) return "no such file";
  std::error_code ec;
  // With the error_code form a failed query throws nothing and counts as "not a folder", so the
  // name test below still decides.
  if (fs::is_directory(path, ec)) return "it is a folder";
  if (!is_checklist_file_name(native_platform(), path_text(path.filename()))) {
    return std::string("not a checklist file (its name does not end in ") + CHECKLIST_EXTENSION +
           ")";
  }
  return std::nullopt;
}

// A bare name such as "a.tkwl" has an empty parent path; "." stands in for it, so that same_file
// gets a real folder to compare.
fs::path folder_of(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

// Takes the folder's files first, then the recent files that lie elsewhere, in the order the
// settings hold them. Recent entries that are passed over stay in the settings.
std::vector<fs::path> Library::paths() const {
  const fs::path folder = checklist_documents_dir();
  std::vector<fs::path> paths;
  std::error_code ec;
  for (fs::path& path : list_checklist_files(folder)) {
    if (!fs::is_directory(path, ec)) paths.push_back(std::move(path));
  }
  // Marks where the recent files start. With 3 files from the folder the duplicate search below
  // begins at index 3, since a recent file lying in the folder is skipped before it gets there.
  const std::size_t in_folder = paths.size();
  for (const std::string& entry : settings_.settings().recent_files) {
    const std::optional<fs::path> path = existing_path(entry);
    if (!path || not_a_checklist_file(*path) || same_file(folder_of(*path), folder)) continue;
    bool listed = false;
    // Compares by file, not by text, so two recent entries spelling one file differently give one
    // path: the earlier one.
    for (std::size_t i = in_folder; i < paths.size() && !listed; ++i) {
      listed = same_file(paths[i], *path);
    }
    if (!listed) paths.push_back(*path);
  }
  return paths;
}

std::vector<ChecklistSummary> Library::list() { return list(false); }

std::vector<ChecklistSummary> Library::list(bool for_search) {
  std::vector<fs::path> paths = this->paths();
  // Has to come before summarize, so that the summaries are taken after conflict copies have been
  // merged.
  open_.merge_listed_conflict_copies(paths);
  std::vector<ChecklistSummary> summaries = summaries_.summarize(paths, for_search);
  const std::optional<fs::path>& current_document_path = open_.path();
  if (!current_document_path) return summaries;
  // The spelling usually matches; the file's identity decides otherwise.
  const std::string current = path_text(*current_document_path);
  // Goes through the whole list by text first; a hit returns at once, which spares the same_file
  // pass and keeps the mark on a single summary.
  for (ChecklistSummary& summary : summaries) {
    if (path_text(summary.path) == current) {
      summary.current = true;
      return summaries;
    }
  }
  for (ChecklistSummary& summary : summaries) {
    if (same_file(summary.path, *current_document_path)) {
      summary.current = true;
      break;
    }
  }
  return summaries;
}

// The path as requested is what gets checked and named in the error; the open checklist receives
// both it and its resolved form.
ClientState Library::open(const Json* path_value) {
  const fs::path requested = checklist_path_argument(path_value, "open_checklist");
  if (const auto problem = not_a_checklist_file(requested)) {
    throw std::runtime_error("cannot open " + path_text(requested) + ": " + *problem);
  }
  return open_.open(requested, resolved_path(requested));
}

// Every refusal comes before the file is touched. The recent list is rebuilt on the side and
// replaces the old one only once the move has gone through, so a throw from the move leaves the
// settings as they were.
bool Library::move_to_trash(const Json* path_value) {
  const fs::path path = checklist_path_argument(path_value, "delete_checklist");
  const std::string failed = "cannot move " + path_text(path) + " to the trash: ";
  if (const auto problem = not_a_checklist_file(path)) throw std::runtime_error(failed + *problem);

  const fs::path folder = checklist_documents_dir();
  bool recent = false;
  std::vector<std::string> kept_recent;
  for (const std::string& entry : settings_.settings().recent_files) {
    // An entry whose file can't be found is kept; only entries that name this very file, however
    // spelled, are dropped.
    const std::optional<fs::path> named = existing_path(entry);
    if (named && same_file(*named, path)) {
      recent = true;
    } else {
      kept_recent.push_back(entry);
    }
  }
  // Only the direct parent counts: a file in a subfolder of the checklists folder is refused
  // unless it is a recent one.
  if (!recent && !same_file(folder_of(path), folder)) {
    throw std::runtime_error(failed + "it is neither in the checklists folder " +
                             path_text(folder) + " nor a recent checklist");
  }
  // Decided while the file is still in place, because same_file goes by the file and not by its
  // spelling.
  const bool was_current = open_.path() && same_file(*open_.path(), path);

  env_.move_to_trash(path);
  settings_.settings().recent_files = std::move(kept_recent);
  settings_.save();
  // The list is made afresh here, after the move and the new recent list, so the trashed file is
  // no candidate for opening.
  if (was_current) open_.open_first_of(list());
  return was_current;
}

std::vector<DatedTask> Library::dated_tasks() { return summaries_.dated_tasks(list()); }

fs::path Library::writable_checklist(const Json* path_value, const char* operation,
                                     const std::string& failed_start) {
  const fs::path path = checklist_path_argument(path_value, operation);
  const std::string failed = failed_start + path_text(path) + ": ";
  if (const auto problem = not_a_checklist_file(path)) throw std::runtime_error(failed + *problem);
  bool within_reach = false;
  // Uses paths() and not list(), so checking reach neither merges copies nor builds summaries.
  // Once one path matches, the short circuit skips the remaining same_file calls.
  for (const fs::path& listed : paths()) within_reach = within_reach || same_file(listed, path);
  if (!within_reach) {
    throw std::runtime_error(failed + "it is neither in the checklists folder " +
                             path_text(checklist_documents_dir()) + " nor a recent checklist");
  }
  // A file whose bytes can't be read gets past this check; set_task_done refuses it later, when
  // its own open gives no document.
  if (const std::optional<std::string> bytes = read_file_bytes(path)) {
    DocumentKind kind = document_kind(*bytes);
    if (kind.kind == DocumentKind::not_a_checklist || kind.kind == DocumentKind::newer_version) {
      throw std::runtime_error("Tickwell will not write " + path_text(path) + ": " + kind.reason);
    }
  }
  return path;
}

Json Library::set_task_done(const Json* path_value, const Json* id, const Json* done) {
  if (id == nullptr || !id->is_string() || done == nullptr || !done->is_boolean()) {
    // Called only for its throw: a bad path is reported as such, and with a good path the general
    // message below follows.
    checklist_path_argument(path_value, "set_task_done");
    throw std::runtime_error("set_task_done needs a path, a task id and true or false");
  }
  const fs::path path = writable_checklist(path_value, "set_task_done", "cannot tick a task in ");
  const std::string failed = "cannot tick a task in " + path_text(path) + ": ";
  // Written as every save is: another writer's change that lands meanwhile
  // (the window holding this checklist, too) is merged, never replaced; that
  // window hears of it as of any change made elsewhere.
  DocumentSync sync(env_);
  const std::shared_ptr<const Document> base = sync.open(path);
  if (!base) throw std::runtime_error(failed + "it cannot be read as a checklist");
  // The tick goes into a copy, so base stays as it was read and write can tell this change from
  // another writer's.
  auto ticked = std::make_shared<Document>(*base);
  const std::string& task_id = id->get_ref<const std::string&>();
  // The namespace must be spelled out: inside this member function the plain name would find
  // Library::set_task_done.
  const TickOutcome outcome =
      tickwell::set_task_done(ticked->tasks, task_id, done->get<bool>(), local_day(env_.now_ms()));
  if (!outcome.found) throw std::runtime_error(failed + "it has no task " + task_id);
  // Keeps the stamp from going backwards when the clock is behind: with 2000 stored and a clock at
  // 1500 it stays 2000.
  ticked->updated_at = std::max(ticked->updated_at, env_.now_ms());
  sync.write(path, ticked, base);
  Json result = Json::object();
  result["ok"] = true;
  // The key is left out altogether when the tick repeated nothing.
  if (outcome.repeated) result["repeated"] = *outcome.repeated;
  return result;
}

std::vector<TaskMatch> Library::search(const Json* query) {
  // An empty string is accepted here; only a missing or non-string query is refused.
  if (query == nullptr || !query->is_string()) {
    throw std::runtime_error("search_checklists needs the text to look for");
  }
  // Lists with for_search set, because the search needs the task texts kept in the summaries.
  return summaries_.search(list(true), query->get_ref<const std::string&>(),
                           local_day(env_.now_ms()));
}

}  // namespace tickwell
