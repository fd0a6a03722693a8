// Bringing in the earlier version's data: its state file (display settings
// and one list of tasks) and its checklists folder under Documents.
#include "service/legacy_migration.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "records/checklist.h"
#include "records/names.h"
#include "records/values.h"
#include "service/brought_in.h"
#include "service/checklist_files.h"
#include "storage/locations.h"
#include "storage/paths.h"

namespace tickwell {

namespace fs = std::filesystem;

namespace {

constexpr const char* LEGACY_STATE_BACKUP_NAME = "state.legacy.json";

// A legacy state file's top-level object; nullopt when it is unreadable or
// not an object.
std::optional<Json> read_legacy_state(const fs::path& path) {
  std::optional<Json> value = read_record_file(path);
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

// The new checklist "Checklist" (or its next free numbered name) in the
// checklists folder, holding `tasks`.
std::pair<fs::path, Document> legacy_document(std::vector<Task> tasks, std::int64_t created_at,
                                              std::int64_t updated_at) {
  fs::path path = unique_checklist_path(DEFAULT_CHECKLIST_NAME);
  const Json stem(stem_of(path));
  const Json created(created_at);
  const Json updated(updated_at);
  Document document =
      sanitize_document_parts(&stem, nullptr, &created, &updated, std::move(tasks), created_at);
  return {std::move(path), std::move(document)};
}

// Whether `stem` is `base` or one of its numbered names ("base 3").
bool is_numbered_name(std::string_view stem, std::string_view base) {
  const PathStyle style = native_path_style();
  if (stem.size() < base.size() || !paths_equal(style, stem.substr(0, base.size()), base)) {
    return false;
  }
  const std::string_view rest = stem.substr(base.size());
  if (rest.empty()) return true;
  if (rest.size() < 2 || rest[0] != ' ') return false;
  return rest.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

// The checklist in `folder` named after `source` (its stem or a numbered
// name of it) with exactly its bytes, if there is one: a copy brought in at
// an earlier start, from a legacy file that could not be moved away or whose
// move across file systems was cut short before the delete.
std::optional<fs::path> already_brought_in(const fs::path& source, const fs::path& folder) {
  const std::optional<std::string> bytes = read_file_bytes(source);
  if (!bytes) return std::nullopt;
  const std::string base = safe_checklist_filename(stem_of(source));
  for (const fs::path& candidate : list_checklist_files(folder)) {
    if (is_numbered_name(stem_of(candidate), base) && read_file_bytes(candidate) == bytes) {
      return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace

void LegacyImport::run() {
  migrate_state_if_needed();
  move_checklists_to_portable_storage();
  restore_last_resort_document();
}

void LegacyImport::migrate_state_if_needed() {
  Settings& settings = settings_.settings();
  if (settings.migration_complete) return;
  const fs::path state_path = legacy_state_path();
  if (!path_exists(state_path)) {
    settings.migration_complete = true;
    settings_.save();
    return;
  }

  const Json state = read_legacy_state(state_path).value_or(Json::object());
  const Settings legacy = sanitize_settings(state);
  settings.theme = legacy.theme;
  settings.status_theme = legacy.status_theme;
  settings.welcome_hint_shown = legacy.welcome_hint_shown;
  settings.focus_mode = false;
  settings.show_shortcuts = true;
  settings.show_status = true;

  std::vector<Task> tasks = sanitize_tasks(member(state, "tasks"));
  if (!tasks.empty() && !holds_checklist_file(checklist_documents_dir()) &&
      !holds_checklist_file(legacy_checklist_documents_dir())) {
    const std::int64_t created_at = env_.now_ms();
    const std::int64_t updated_at = env_.now_ms();
    auto [path, document] = legacy_document(std::move(tasks), created_at, updated_at);
    write_document_file(path, document);
    settings.recent_files = prepend_recent_file(settings.recent_files, path_text(path));
    settings.pending_launch_document = path_text(path);
    settings_.announce(path);
  }

  const fs::path backup = state_path.parent_path() / LEGACY_STATE_BACKUP_NAME;
  if (!path_exists(backup)) {
    try {
      copy_file_keeping_time(state_path, backup);
    } catch (const std::exception&) {
      // The backup only serves the last-resort restore; the import stands without it.
    }
  }
  settings.migration_complete = true;
  settings_.save();
}

void LegacyImport::move_checklists_to_portable_storage() {
  Settings& settings = settings_.settings();
  const fs::path legacy_folder = legacy_checklist_documents_dir();
  if (!path_exists(legacy_folder)) return;
  const fs::path folder = checklist_documents_dir();
  const PathStyle style = native_path_style();
  const std::string legacy_text = normalize_path_text(style, path_text(legacy_folder));

  // Recent entries inside the legacy folder take the name their file is
  // about to get, worked out before anything moves.
  Json remapped = Json::array();
  for (const std::string& entry : settings.recent_files) {
    const std::optional<fs::path> path = existing_path(entry);
    if (path && paths_equal(style, parent_path_text(style, path_text(*path)), legacy_text)) {
      remapped.push_back(path_text(resolve_unique_checklist_path(folder, stem_of(*path))));
    } else {
      remapped.push_back(entry);
    }
  }

  std::vector<fs::path> sources = list_checklist_files(legacy_folder);
  const Platform platform = native_platform();
  std::sort(sources.begin(), sources.end(), [platform](const fs::path& a, const fs::path& b) {
    return file_name_before(platform, path_text(a.filename()), path_text(b.filename()));
  });

  // A file that could only be copied stays behind. Bringing it in again at
  // the next start would add one more numbered duplicate each time, and put
  // that stale copy first in the recent list, so what was brought in is
  // remembered by the file's stamp, whatever became of its copy since.
  const fs::path ledger = app_data_dir() / BROUGHT_IN_FILE_NAME;
  const std::vector<FileStamp> earlier = read_brought_in(ledger);
  std::vector<FileStamp> left_behind;
  std::vector<fs::path> moved;
  for (const fs::path& source : sources) {
    // Identity, size and modification time: a change of permissions or
    // links, which moves only the change time, leaves the file what it was.
    std::optional<FileStamp> stamp = file_stamp(source);
    if (stamp) stamp->changed_ns = 0;
    if (stamp && std::find(earlier.begin(), earlier.end(), *stamp) != earlier.end()) {
      left_behind.push_back(*stamp);
      continue;
    }
    const fs::path target = resolve_unique_checklist_path(folder, stem_of(source));
    if (paths_equal(style, path_text(resolved_path(source)), path_text(resolved_path(target)))) {
      continue;
    }
    std::error_code move_error;
    env_.rename_file(source, target, move_error);
    if (move_error) {
      // The file can only be copied (a read-only legacy folder) or lies on
      // another file system. An identical copy under its name is one an
      // earlier version brought in before files were remembered. A move
      // across file systems is a copy and a delete, and goes ahead.
      const bool cross_device = move_error == std::errc::cross_device_link;
      fs::path brought = target;
      if (const std::optional<fs::path> earlier_copy = already_brought_in(source, folder)) {
        if (!cross_device) {
          if (stamp) left_behind.push_back(*stamp);
          continue;
        }
        // A move across file systems that stopped between its copy and its
        // delete: the delete finishes it, and no second copy is made.
        brought = *earlier_copy;
      } else {
        try {
          copy_file_keeping_time(source, target);
        } catch (const std::exception&) {
          continue;  // the file stays in the legacy folder
        }
      }
      if (cross_device) {
        std::error_code ignored;
        fs::remove(source, ignored);  // a source that resists stays, remembered below
      }
      moved.push_back(brought);
      if (stamp && path_exists(source)) left_behind.push_back(*stamp);
      continue;
    }
    moved.push_back(target);
    if (stamp && path_exists(source)) left_behind.push_back(*stamp);
  }
  // Files gone from the legacy folder are forgotten.
  if (left_behind != earlier) write_brought_in(ledger, left_behind);
  if (moved.empty()) return;

  settings.show_shortcuts = true;
  settings.show_status = true;
  settings.recent_files = normalize_recent_files(remapped);
  order_newest_first(moved);
  for (const fs::path& path : moved) {
    settings.recent_files = prepend_recent_file(settings.recent_files, path_text(path));
    settings_.announce(path);
  }
  settings_.save();
}

void LegacyImport::restore_last_resort_document() {
  Settings& settings = settings_.settings();
  if (holds_checklist_file(checklist_documents_dir())) return;
  const fs::path state_path = legacy_state_path();
  for (const fs::path& source : {state_path.parent_path() / LEGACY_STATE_BACKUP_NAME, state_path}) {
    if (!path_exists(source)) continue;
    const std::optional<Json> state = read_legacy_state(source);
    if (!state) continue;
    std::vector<Task> tasks = sanitize_tasks(member(*state, "tasks"));
    if (tasks.empty()) continue;

    const std::int64_t now = env_.now_ms();
    auto [path, document] = legacy_document(std::move(tasks), now, now);
    write_document_file(path, document);
    settings.show_shortcuts = true;
    settings.show_status = true;
    settings.recent_files = prepend_recent_file(settings.recent_files, path_text(path));
    settings_.announce(path);
    settings_.save();
    return;
  }
}

}  // namespace tickwell
