// ChecklistApi: the initial load, the page's save, create and rename, the
// window layout, and the steps they share.
#include "service/checklist_api.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "desktop/trash.h"
#include "records/checklist.h"
#include "records/clock.h"
#include "records/names.h"
#include "records/read_problems.h"
#include "records/settings_merge.h"
#include "records/values.h"
#include "service/checklist_files.h"
#include "storage/paths.h"
#include "storage/temporary_files.h"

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

// The revision a page names in "baseRevision": an integer, else none.
std::optional<std::int64_t> page_revision(const Json* value) {
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  return value->get<std::int64_t>();
}
std::optional<std::int64_t> page_revision(const std::optional<Json>& value) {
  return page_revision(value ? &*value : nullptr);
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
void ChecklistApi::set_pause(DocumentSync::Pause pause) { sync_.set_pause(std::move(pause)); }

void ChecklistApi::set_before_replace(std::function<void()> before_replace) {
  sync_.set_before_replace(std::move(before_replace));
}

ClientState ChecklistApi::load_state() {
  load_state_cache();
  return cached_state();
}

void ChecklistApi::load_state_cache() {
  if (initial_state_cache) {
    // A page that loads again starts over from the cached state.
    page_bases_.set(sync_.known_document());
    page_took_cache();
    return;
  }
  reload_settings();
  _migrate_legacy_state_if_needed();
  _move_legacy_checklists_to_portable_storage();
  _restore_last_resort_legacy_document();
  fs::path path = _resolve_launch_document();
  // A run killed while writing a checklist outside the checklists folder left
  // its temporary file beside it; this run may only read that checklist.
  // Swept here whether or not this run has written in that folder before.
  remove_leftover_temporary_files(path.parent_path(), fs::file_time_type::clock::now(),
                                  native_writer_processes());
  // The same reading as _load_document_if_available, remembered as what the file holds.
  const std::string too_large = size_problem(path, max_checklist_bytes_);
  std::shared_ptr<const Document> document =
      path_exists(path) && too_large.empty() ? open_file(path) : nullptr;
  if (document) document = merge_copies_on_opening(path, std::move(document));
  if (!document) {
    const std::string problem = too_large.empty() ? record_file_problem(path) : too_large;
    const fs::path unopened = path;
    std::tie(path, document) = create_known_document(nullptr);
    open_failure_.emplace(path, "Could not open " + path_text(unopened) + ": " + problem +
                                    ". A new checklist was made instead.");
  }
  page_bases_.set(document);
  open_document(path, std::move(document));
  page_took_cache();
}

Json ChecklistApi::save_state(const Json& state) {
  if (!state.is_object()) {
    throw std::runtime_error("save_state needs the checklist state as a JSON object");
  }
  return save_payload(save_payload_of(state));
}

Json ChecklistApi::save_payload(SavePayload payload) {
  settings.display() = payload.settings.display();
  _save_settings_file();

  std::optional<fs::path> path =
      page_document_path(payload.document_path ? &*payload.document_path : nullptr);
  // A page that has not yet heard that its file was renamed elsewhere names
  // the old file, and the old name with it.
  const bool followed = path && current_document_path && sync_.followed_from(*path);
  if (followed) path = current_document_path;
  if (!path) path = current_document_path;
  if (!path) path = create_known_document(nullptr).first;

  const std::int64_t now = now_ms();
  const Json stem(stem_of(*path));
  const Json updated_at(now);
  Document document = sanitize_document_parts(
      payload.checklist_name && !followed ? &*payload.checklist_name : &stem, nullptr,
      payload.document_created_at ? &*payload.document_created_at : nullptr, &updated_at,
      payload.tasks ? std::move(*payload.tasks) : std::vector<Task>(), now);
  // Until the page takes a state under the new name, every reply carries one.
  Json result =
      _store_document(*path, std::move(document), page_revision(payload.base_revision), followed);
  // Unless it merged, the service now holds the tree the page sent.
  if (!result.contains("state")) page_holds_cache_ = true;
  return result;
}

ClientState ChecklistApi::create_checklist(const Json* name) {
  reload_settings();
  auto [path, document] = create_known_document(name);
  page_bases_.set(document);
  open_document(path, std::move(document));
  return cached_state();
}

ClientState ChecklistApi::rename_checklist(const Json* name, const Json* state) {
  reload_settings();
  std::optional<fs::path> current = current_document_path;
  if (!current && state != nullptr) current = page_document_path(member(*state, "documentPath"));
  if (!current) {
    auto [path, document] = create_known_document(name);
    page_bases_.set(document);
    open_document(path, std::move(document));
    return cached_state();
  }
  // A rename writes the file anew and deletes the old one.
  refuse_foreign_file(*current);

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
      native_path_style(),
      path_text(resolve_unique_checklist_path(folder, document.name, *current))));
  document.name = name_for_file_stem(document.name, stem_of(target));
  // What another writer changed in the current file since the page's state
  // goes into the renamed file too: the file is saved under its name, then
  // renamed, so that a writer landing at any moment finds it under one name
  // or the other and nothing of it is lost.
  // Something in the current file's place that is no file (a folder) stays,
  // and the checklist is written under the new name alone.
  std::error_code ignored;
  const bool current_is_file = !fs::is_directory(*current, ignored);
  DocumentSync::Written written = sync_.write(
      current_is_file ? *current : target, std::make_shared<const Document>(std::move(document)),
      page_bases_.base_for(page_revision(member(source, "baseRevision"))));
  if (current_is_file) sync_.rename_to(target);
  page_bases_.set(written.document);
  open_document(target, std::move(written.document));
  return cached_state();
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

// Another Tickwell sharing the data folder may have written the file since it
// was last read or written here: the file is read again first, and what that
// process changed stays unless this one changed the same setting.
void ChecklistApi::_save_settings_file() {
  if (settings_on_disk_) {
    if (std::optional<Json> on_disk = read_record_file(settings_file)) {
      settings = merge_settings(*settings_on_disk_, sanitize_settings(*on_disk), settings);
    }
  }
  save_settings_file(settings_file, settings);
  settings_on_disk_ = settings;
}

void ChecklistApi::reload_settings() {
  settings = _load_settings_file();
  settings_on_disk_ = settings;
}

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
  return create_document_file(name, {});
}

std::pair<fs::path, Document> ChecklistApi::create_document_file(const Json* name,
                                                                 std::vector<Task> tasks) {
  const std::string normalized = normalize_checklist_name(name);
  fs::path path = unique_checklist_path(normalized);
  const std::int64_t now = now_ms();
  const Json file_name(name_for_file_stem(normalized, stem_of(path)));
  Document document =
      sanitize_document_parts(&file_name, nullptr, nullptr, nullptr, std::move(tasks), now);
  _write_document_file(path, document);
  return {std::move(path), std::move(document)};
}

void ChecklistApi::open_document(const fs::path& path, std::shared_ptr<const Document> document) {
  current_document_path = path;
  _remember_recent_document(path);
  cache_document(path, std::move(document));
}

void ChecklistApi::cache_document(const fs::path& path, std::shared_ptr<const Document> document) {
  current_document_path = path;
  // The client state is built without the task tree, which stays the document's.
  const Document heading{document->name, document->created_at, document->updated_at, {}};
  initial_state_cache = build_client_state(settings, path, heading);
  history_.held(document);
  cached_document_ = std::move(document);
  changes_base_.reset();
  page_holds_cache_ = false;
}

const std::vector<Task>& ChecklistApi::cached_tasks() const {
  if (!initial_state_cache || !cached_document_) {
    throw std::logic_error("no client state is cached");
  }
  return cached_document_->tasks;
}

ClientState ChecklistApi::cached_state() const {
  const std::vector<Task>& tasks = cached_tasks();
  ClientState state = *initial_state_cache;
  state.tasks = tasks;
  return state;
}

std::string ChecklistApi::format_cached_state() const {
  return format_client_state_compact(*initial_state_cache, cached_tasks());
}

Json ChecklistApi::cached_state_json() const {
  return client_state_to_json(*initial_state_cache, cached_tasks());
}

std::pair<fs::path, std::shared_ptr<const Document>> ChecklistApi::create_known_document(
    const Json* name, std::vector<Task> tasks) {
  auto [path, created] = create_document_file(name, std::move(tasks));
  auto document = std::make_shared<const Document>(std::move(created));
  // The file is new under a name nobody else had; its stamp now is the one written.
  sync_.wrote(path, document, file_stamp(path).value_or(FileStamp{}));
  return {std::move(path), std::move(document)};
}

}  // namespace tickwell
