// ChecklistApi: the initial load, the page's save, create and rename, the
// window layout, and the steps they share.
#include "service/checklist_api.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "desktop/trash.h"
#include "records/clock.h"
#include "records/names.h"
#include "records/values.h"
#include "service/checklist_files.h"
#include "service/task_lists.h"
#include "storage/paths.h"

namespace tickwell {

namespace fs = std::filesystem;

namespace {

// The path a page sends as `documentPath`, when it names one: a string with
// something other than white space, path-normalised and home-expanded but
// not resolved (the text is not trimmed).
std::optional<fs::path> page_document_path(const Json* text) {
  if (text == nullptr || !text->is_string()) return std::nullopt;
  const std::string& value = text->get_ref<const std::string&>();
  if (is_blank(value)) return std::nullopt;
  return expand_home(value);
}

// A window size read as an integer cut toward zero; nullopt when it cannot be
// read or does not fit an int.
std::optional<int> window_size(const std::function<std::optional<double>()>& read) {
  std::optional<double> value;
  try {
    value = read();
  } catch (const std::exception&) {
    return std::nullopt;  // an unreadable size is replaced, never reported
  }
  if (!value || !std::isfinite(*value)) return std::nullopt;
  const double cut = std::trunc(*value);
  if (cut < std::numeric_limits<int>::min() || cut > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(cut);
}

// Whether `old_file` is a file other than `target`: both can be examined,
// they are not the same file, and the old one is not a folder.
bool is_other_file(const fs::path& old_file, const fs::path& target) {
  std::error_code old_error;
  std::error_code target_error;
  const fs::file_status old_status = fs::status(old_file, old_error);
  const fs::file_status target_status = fs::status(target, target_error);
  return !old_error && !target_error && fs::exists(old_status) && fs::exists(target_status) &&
         !fs::is_directory(old_status) && !same_file(old_file, target);
}

Json ok_result(bool ok) {
  Json result = Json::object();
  result["ok"] = ok;
  return result;
}

}  // namespace

ChecklistApi::ChecklistApi(fs::path settings_file, std::optional<fs::path> requested_document,
                           bool start_new_checklist)
    : settings_file(std::move(settings_file)),
      requested_document(std::move(requested_document)),
      start_new_checklist(start_new_checklist),
      window(nullptr),
      settings(default_settings()),
      announce_platform_(native_platform()),
      recent_documents_shell_(native_recent_documents_shell()),
      rename_file_([](const fs::path& from, const fs::path& to, std::error_code& ec) {
        fs::rename(from, to, ec);
      }),
      move_to_trash_(move_to_trash) {}

void ChecklistApi::bind_window(HostWindow* window) { this->window = window; }

void ChecklistApi::set_recent_documents_shell(Platform platform, RecentDocumentsShell* shell) {
  announce_platform_ = platform;
  recent_documents_shell_ = shell;
}

void ChecklistApi::set_rename_file(RenameFile rename_file) {
  rename_file_ = std::move(rename_file);
}

void ChecklistApi::set_move_to_trash(MoveToTrash move_to_trash) {
  move_to_trash_ = std::move(move_to_trash);
}

ClientState ChecklistApi::load_state() {
  if (initial_state_cache) return *initial_state_cache;
  settings = _load_settings_file();
  _migrate_legacy_state_if_needed();
  _move_legacy_checklists_to_portable_storage();
  _restore_last_resort_legacy_document();
  fs::path path = _resolve_launch_document();
  std::optional<Document> document = _load_document_if_available(path);
  if (!document) {
    auto created = _create_document(nullptr);
    path = std::move(created.first);
    document = std::move(created.second);
  }
  return open_document(path, std::move(*document));
}

Json ChecklistApi::save_state(const Json& state) {
  if (!state.is_object()) {
    throw std::runtime_error("save_state needs the checklist state as a JSON object");
  }
  return save_payload(save_payload_of(state));
}

Json ChecklistApi::save_payload(SavePayload payload) {
  settings.theme = payload.settings.theme;
  settings.focus_mode = payload.settings.focus_mode;
  settings.show_shortcuts = payload.settings.show_shortcuts;
  settings.show_status = payload.settings.show_status;
  settings.status_theme = payload.settings.status_theme;
  settings.welcome_hint_shown = payload.settings.welcome_hint_shown;
  _save_settings_file();

  std::optional<fs::path> path =
      page_document_path(payload.document_path ? &*payload.document_path : nullptr);
  if (!path) path = current_document_path;
  if (!path) path = _create_document(nullptr).first;

  const std::int64_t now = now_ms();
  const Json stem(stem_of(*path));
  const Json updated_at(now);
  Document document = sanitize_document_parts(
      payload.checklist_name ? &*payload.checklist_name : &stem, nullptr,
      payload.document_created_at ? &*payload.document_created_at : nullptr, &updated_at,
      payload.tasks ? std::move(*payload.tasks) : std::vector<Task>(), now);
  _write_document_file(*path, document);
  open_document(*path, std::move(document));
  return ok_result(true);
}

ClientState ChecklistApi::create_checklist(const Json* name) {
  settings = _load_settings_file();
  auto [path, document] = _create_document(name);
  return open_document(path, std::move(document));
}

ClientState ChecklistApi::rename_checklist(const Json* name, const Json* state) {
  settings = _load_settings_file();
  std::optional<fs::path> current = current_document_path;
  if (!current && state != nullptr) current = page_document_path(member(*state, "documentPath"));
  if (!current) {
    auto [path, document] = _create_document(name);
    return open_document(path, std::move(document));
  }

  std::optional<Document> stored = _load_document_if_available(*current);
  if (!stored) stored = sanitize_document(Json::object());
  static const Json no_state = Json::object();
  const Json& source = state != nullptr && state->is_object() ? *state : no_state;

  const std::int64_t now = now_ms();
  const Json stored_created_at(stored->created_at);
  const Json* created_at = member(source, "documentCreatedAt");
  const Json updated_at(now);
  const Json* tasks = member(source, "tasks");
  Document document = sanitize_document_parts(
      name, nullptr, created_at != nullptr ? created_at : &stored_created_at, &updated_at,
      tasks != nullptr ? sanitize_tasks(tasks) : std::move(stored->tasks), now);

  fs::path folder = current->parent_path();
  if (folder.empty()) folder = ".";
  // A current path without a folder part names the working folder; the
  // result keeps that form rather than gaining a "./".
  const fs::path target(normalize_path_text(
      native_path_style(), resolve_unique_checklist_path(folder, document.name, *current).native()));
  document.name = stem_of(target);
  _write_document_file(target, document);

  // Whether the old name is another file is a question of identity, not of
  // spelling: a link or a letter-case variant may name the file just written,
  // and deleting it would lose the only copy. Only a current file that can be
  // examined and is not the target goes.
  if (is_other_file(*current, target)) {
    std::error_code ec;
    fs::remove(*current, ec);  // a failed deletion leaves both files; nothing is lost
  }
  return open_document(target, std::move(document));
}

Json ChecklistApi::sync_window_layout(const Json* show_shortcuts) {
  if (window == nullptr) return ok_result(false);
  const int target = truthy(show_shortcuts) ? EXPANDED_WIDTH : COMPACT_WIDTH;
  const int width = window_size([this] { return window->width(); }).value_or(target);
  const int height = window_size([this] { return window->height(); }).value_or(DEFAULT_HEIGHT);
  if (width != target) window->resize(target, height);
  return ok_result(true);
}

Settings ChecklistApi::_load_settings_file() const { return load_settings_file(settings_file); }

void ChecklistApi::_save_settings_file() { save_settings_file(settings_file, settings); }

std::optional<Document> ChecklistApi::_load_document_if_available(
    const std::optional<fs::path>& document_path) const {
  return load_document_if_available(document_path);
}

void ChecklistApi::_write_document_file(const fs::path& document_path, const Document& document) {
  write_document_file(document_path, document);
}

void ChecklistApi::_remember_recent_document(const fs::path& document_path) {
  settings.recent_files = prepend_recent_file(settings.recent_files, path_text(document_path));
  _save_settings_file();
  _notify_recent_document(document_path);
}

void ChecklistApi::_notify_recent_document(const fs::path& document_path) {
  announce_recent_document(announce_platform_, document_path, recent_documents_shell_);
}

std::pair<fs::path, Document> ChecklistApi::_create_document(const Json* name) {
  const std::string normalized = normalize_checklist_name(name);
  fs::path path = unique_checklist_path(normalized);
  const std::int64_t now = now_ms();
  const Json stem(stem_of(path));
  Document document = sanitize_document_parts(&stem, nullptr, nullptr, nullptr, {}, now);
  _write_document_file(path, document);
  return {std::move(path), std::move(document)};
}

const ClientState& ChecklistApi::open_document(const fs::path& path, Document document) {
  current_document_path = path;
  _remember_recent_document(path);
  // The task tree moves into the cache rather than being copied there.
  std::vector<Task> tasks = std::move(document.tasks);
  initial_state_cache = build_client_state(settings, path, document);
  initial_state_cache->tasks = std::move(tasks);
  return *initial_state_cache;
}

}  // namespace tickwell
