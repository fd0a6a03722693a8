// The page's operations on the checklists within reach: list, open, delete
// (to the trash), search, and open through the file chooser.
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "records/read_problems.h"
#include "records/values.h"
#include "service/checklist_api.h"
#include "service/checklist_files.h"
#include "storage/locations.h"
#include "storage/paths.h"

namespace tickwell {

namespace fs = std::filesystem;

namespace {

// The path a page operation names: a string with something other than white
// space, home-expanded. Throws std::runtime_error for anything else.
fs::path checklist_path_argument(const Json* value, const char* operation) {
  // Text of white space alone is refused before home expansion, so no blank path reaches the file
  // checks.
  if (value == nullptr || !value->is_string() || is_blank(value->get_ref<const std::string&>())) {
    throw std::runtime_error(std::string(operation) + " needs the path of a checklist file");
  }
  return expand_home(value->get_ref<const std::string&>());
}

// Why `path` is no checklist file, or nullopt when it is one.
std::optional<std::string> not_a_checklist_file(const fs::path& path) {
  if (!path_exists(path)) return "no such file";
  std::error_code ec;
  if (fs::is_directory(path, ec)) return "it is a folder";
  // Looks at the name alone. A file with the right ending and unusable contents passes here and is
  // caught when it is opened.
  if (!is_checklist_file_name(native_platform(), path_text(path.filename()))) {
    return std::string("not a checklist file (its name does not end in ") + CHECKLIST_EXTENSION +
           ")";
  }
  return std::nullopt;
}

fs::path folder_of(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

std::vector<fs::path> ChecklistApi::library_paths() const {
  const fs::path folder = checklist_documents_dir();
  std::vector<fs::path> paths;
  std::error_code ec;
  for (fs::path& path : list_checklist_files(folder)) {
    // Drops folders that carry a checklist's name. The path can be moved out because the returned
    // list is not used again.
    if (!fs::is_directory(path, ec)) paths.push_back(std::move(path));
  }
  const std::size_t in_folder = paths.size();
  for (const std::string& entry : settings.recent_files) {
    const std::optional<fs::path> path = existing_path(entry);
    // A set optional from not_a_checklist_file means there is a problem, so it reads as true here
    // and the entry is skipped.
    if (!path || not_a_checklist_file(*path) || same_file(folder_of(*path), folder)) continue;
    bool listed = false;
    // Only the recent files added so far are searched; the folder's own files were ruled out by
    // the folder test above.
    for (std::size_t i = in_folder; i < paths.size() && !listed; ++i) {
      listed = same_file(paths[i], *path);
    }
    if (!listed) paths.push_back(*path);
  }
  return paths;
}

std::vector<ChecklistSummary> ChecklistApi::list_checklists() { return list_library(false); }

std::vector<ChecklistSummary> ChecklistApi::list_library(bool for_search) {
  std::vector<fs::path> paths = library_paths();
  merge_listed_conflict_copies(paths);
  std::vector<ChecklistSummary> summaries = library_.summarize(paths, for_search);
  // With no document open, no summary is marked as current.
  if (!current_document_path) return summaries;
  // The spelling usually matches; the file's identity decides otherwise.
  const std::string current = path_text(*current_document_path);
  for (ChecklistSummary& summary : summaries) {
    if (path_text(summary.path) == current) {
      summary.current = true;
      return summaries;
    }
  }
  // Reached only when no spelling matched, for example when the current document was opened
  // through another path to the same file.
  for (ChecklistSummary& summary : summaries) {
    if (same_file(summary.path, *current_document_path)) {
      summary.current = true;
      break;
    }
  }
  return summaries;
}

// Everything that can refuse the file runs before the settings are reloaded or the page's base is
// set, so a refused file leaves the open document in place.
ClientState ChecklistApi::open_checklist(const Json* path_value) {
  const fs::path requested = checklist_path_argument(path_value, "open_checklist");
  if (const auto problem = not_a_checklist_file(requested)) {
    throw std::runtime_error("cannot open " + path_text(requested) + ": " + *problem);
  }
  const fs::path path = resolved_path(requested);
  // The size is checked before the file is read as a document; an empty text means there is no
  // problem.
  if (const std::string problem = size_problem(path, max_checklist_bytes_); !problem.empty()) {
    throw std::runtime_error("cannot open " + path_text(requested) + ": " + problem);
  }
  // Read as _load_document_if_available reads it, and remembered as what the file holds.
  std::shared_ptr<const Document> document = open_file(path);
  // open_file gives only a null pointer on failure, so the reason is looked up separately for the
  // message.
  if (!document) {
    throw std::runtime_error("cannot open " + path_text(requested) + ": " +
                             record_file_problem(path));
  }
  // Conflict copies are merged in before the document is handed on, so the page's base and the
  // opened document are the same merged one.
  document = merge_copies_on_opening(path, std::move(document));
  reload_settings();
  // Must come before open_document, which is given the pointer by move; after that, document is
  // empty.
  page_bases_.set(document);
  open_document(path, std::move(document));
  return cached_state();
}

ClientState ChecklistApi::delete_checklist(const Json* path_value) {
  const fs::path path = checklist_path_argument(path_value, "delete_checklist");
  const std::string failed = "cannot move " + path_text(path) + " to the trash: ";
  if (const auto problem = not_a_checklist_file(path)) throw std::runtime_error(failed + *problem);

  const fs::path folder = checklist_documents_dir();
  bool recent = false;
  std::vector<std::string> kept_recent;
  for (const std::string& entry : settings.recent_files) {
    const std::optional<fs::path> named = existing_path(entry);
    if (named && same_file(*named, path)) {
      recent = true;
    } else {
      // Entries for files that can't be found are kept too, as existing_path gives nothing to
      // compare.
      kept_recent.push_back(entry);
    }
  }
  if (!recent && !same_file(folder_of(path), folder)) {
    throw std::runtime_error(failed + "it is neither in the checklists folder " +
                             path_text(folder) + " nor a recent checklist");
  }
  // Worked out before the move, while the path still leads to the file that same_file compares.
  const bool was_current = current_document_path && same_file(*current_document_path, path);

  // If this throws, the recent list has not been replaced or saved.
  move_to_trash_(path);
  settings.recent_files = std::move(kept_recent);
  _save_settings_file();
  // The open document is unaffected, so its state is returned: the cached one if there is one,
  // otherwise a freshly loaded one.
  if (!was_current) return initial_state_cache ? cached_state() : load_state();

  // Takes the first listed checklist that opens. One whose summary looks readable can still fail
  // in open_file, and then the loop goes on to the next.
  for (const ChecklistSummary& next : list_checklists()) {
    if (next.unreadable) continue;
    const fs::path next_path = resolved_path(next.path);
    if (std::shared_ptr<const Document> document = open_file(next_path)) {
      page_bases_.set(document);
      open_document(next_path, std::move(document));
      return cached_state();
    }
  }
  // Nothing in the list could be opened, so a new checklist is created; the page is thus never
  // left on the trashed one.
  auto [created, document] = create_known_document(nullptr);
  page_bases_.set(document);
  open_document(created, std::move(document));
  return cached_state();
}

std::vector<TaskMatch> ChecklistApi::search_checklists(const Json* query) {
  if (query == nullptr || !query->is_string()) {
    throw std::runtime_error("search_checklists needs the text to look for");
  }
  // The list is rebuilt for each search, with task texts kept, so files changed or added since the
  // last listing are taken into account.
  return library_.search(list_library(true), query->get_ref<const std::string&>());
}

std::optional<ClientState> ChecklistApi::choose_checklist_file() {
  if (window == nullptr) throw std::runtime_error("cannot show the file chooser: no window");
  const std::optional<std::string> chosen =
      window->choose_file_to_open({"Open a checklist", "Checklists", "*.tkwl"});
  // Choosing nothing is no error: the caller gets nullopt and the open document stays.
  if (!chosen) return std::nullopt;
  // Wrapped as Json so that the chosen file goes through the same checks as a path from the page;
  // the chooser's pattern is not relied on for the name.
  const Json path(*chosen);
  return open_checklist(&path);
}

}  // namespace tickwell
