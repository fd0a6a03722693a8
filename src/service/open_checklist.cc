// The open checklist: opening it, the page's save, create and rename, and
// the client state held for the page.
#include "service/open_checklist.h"

#include <stdexcept>
#include <tuple>
#include <utility>

#include "records/names.h"
#include "records/read_problems.h"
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

// The revision a page names in "baseRevision": an integer, else none.
std::optional<std::int64_t> page_revision(const Json* value) {
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  return value->get<std::int64_t>();
}
std::optional<std::int64_t> page_revision(const std::optional<Json>& value) {
  return page_revision(value ? &*value : nullptr);
}

}  // namespace

OpenChecklist::OpenChecklist(ServiceEnv& env, SettingsStore& settings)
    : env_(env), settings_(settings), sync_(env), history_([&env] { return env.now_ms(); }) {}

void OpenChecklist::page_took_state() { revisions_.page_took_held(); }

void OpenChecklist::page_loads_again() {
  revisions_.rest_on(sync_.known_document());
  if (state_) page_took_state();
}

void OpenChecklist::open_at_start(fs::path path) {
  // A run killed while writing a checklist outside the checklists folder left
  // its temporary file beside it; this run may only read that checklist.
  // Swept here whether or not this run has written in that folder before.
  remove_leftover_temporary_files(path.parent_path(), fs::file_time_type::clock::now(),
                                  native_writer_processes());
  // The same reading as load_document_if_available, remembered as what the file holds.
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
  switch_to(path, std::move(document));
  page_took_state();
}

ClientState OpenChecklist::open(const fs::path& shown, const fs::path& path) {
  if (const std::string problem = size_problem(path, max_checklist_bytes_); !problem.empty()) {
    throw std::runtime_error("cannot open " + path_text(shown) + ": " + problem);
  }
  // Read as load_document_if_available reads it, and remembered as what the file holds.
  std::shared_ptr<const Document> document = open_file(path);
  if (!document) {
    throw std::runtime_error("cannot open " + path_text(shown) + ": " + record_file_problem(path));
  }
  document = merge_copies_on_opening(path, std::move(document));
  settings_.reload();
  switch_to(path, std::move(document));
  return state();
}

ClientState OpenChecklist::open_first_of(const std::vector<ChecklistSummary>& candidates) {
  for (const ChecklistSummary& next : candidates) {
    if (next.unreadable) continue;
    const fs::path next_path = resolved_path(next.path);
    if (std::shared_ptr<const Document> document = open_file(next_path)) {
      switch_to(next_path, std::move(document));
      return state();
    }
  }
  auto [created, document] = create_known_document(nullptr);
  switch_to(created, std::move(document));
  return state();
}

ClientState OpenChecklist::create(const Json* name) {
  settings_.reload();
  auto [path, document] = create_known_document(name);
  switch_to(path, std::move(document));
  return state();
}

fs::path OpenChecklist::create_file(const Json* name) {
  return create_document_file(name, {}).first;
}

Json OpenChecklist::save(SavePayload payload) {
  settings_.settings().display() = payload.settings.display();
  settings_.save();

  std::optional<fs::path> path =
      page_document_path(payload.document_path ? &*payload.document_path : nullptr);
  // A page that has not yet heard that its file was renamed elsewhere names
  // the old file, and the old name with it.
  const bool followed = path && path_ && sync_.followed_from(*path);
  if (followed) path = path_;
  if (!path) path = path_;
  if (!path) path = create_known_document(nullptr).first;

  const std::int64_t now = env_.now_ms();
  const Json stem(stem_of(*path));
  const Json updated_at(now);
  Document document = sanitize_document_parts(
      payload.checklist_name && !followed ? &*payload.checklist_name : &stem, nullptr,
      payload.document_created_at ? &*payload.document_created_at : nullptr, &updated_at,
      payload.tasks ? std::move(*payload.tasks) : std::vector<Task>(), now);
  // Until the page takes a state under the new name, every reply carries one.
  Json result = store(*path, std::move(document), page_revision(payload.base_revision), followed);
  // Unless it merged, the service now holds the tree the page sent.
  if (!result.contains("state")) revisions_.page_took_held();
  return result;
}

ClientState OpenChecklist::rename(const Json* name, const Json* state) {
  settings_.reload();
  std::optional<fs::path> current = path_;
  if (!current && state != nullptr) current = page_document_path(member(*state, "documentPath"));
  if (!current) {
    auto [path, document] = create_known_document(name);
    switch_to(path, std::move(document));
    return this->state();
  }
  // A rename writes the file anew and deletes the old one.
  refuse_foreign_file(*current);

  std::optional<Document> stored = load_document_if_available(*current);
  if (!stored) stored = sanitize_document(Json::object());
  static const Json no_state = Json::object();
  const Json& source = state != nullptr && state->is_object() ? *state : no_state;

  const std::int64_t now = env_.now_ms();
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
      revisions_.base_for(page_revision(member(source, "baseRevision"))));
  if (current_is_file) sync_.rename_to(target);
  switch_to(target, std::move(written.document));
  return this->state();
}

void OpenChecklist::switch_to(const fs::path& path, std::shared_ptr<const Document> document) {
  revisions_.rest_on(document);
  open_document(path, std::move(document));
}

OpenChecklist::~OpenChecklist() { env_.wait_for_background(); }

void OpenChecklist::keep_version(const fs::path& path, std::shared_ptr<const Document> document) {
  bool queued;
  {
    std::lock_guard<std::mutex> lock(waiting_mutex_);
    queued = waiting_version_.has_value();
    waiting_version_ = WaitingVersion{path, std::move(document), held_for_history_, env_.now_ms()};
  }
  if (queued) return;  // the work already handed in keeps this one instead
  env_.run_in_background([this] {
    std::optional<WaitingVersion> version;
    {
      std::lock_guard<std::mutex> lock(waiting_mutex_);
      version.swap(waiting_version_);
    }
    if (!version) return;
    history_.held(std::move(version->held));
    history_.record(version->path, version->document, version->time);
  });
}

void OpenChecklist::open_document(const fs::path& path, std::shared_ptr<const Document> document) {
  path_ = path;
  settings_.remember_recent(path);
  cache_document(path, std::move(document));
}

void OpenChecklist::cache_document(const fs::path& path, std::shared_ptr<const Document> document) {
  path_ = path;
  // The client state is built without the task tree, which stays the document's.
  const Document heading{document->name, document->created_at, document->updated_at, {}};
  state_ = build_client_state(settings_.settings(), path, heading);
  held_for_history_ = document;
  cached_document_ = std::move(document);
  revisions_.held_changed();
}

const std::vector<Task>& OpenChecklist::cached_tasks() const {
  if (!state_ || !cached_document_) throw std::logic_error("no client state is cached");
  return cached_document_->tasks;
}

ClientState OpenChecklist::state() const {
  const std::vector<Task>& tasks = cached_tasks();
  ClientState state = *state_;
  state.tasks = tasks;
  return state;
}

std::string OpenChecklist::state_text() const {
  const std::vector<Task>& tasks = cached_tasks();
  return format_client_state_compact(*state_, tasks);
}

Json OpenChecklist::state_json() const {
  const std::vector<Task>& tasks = cached_tasks();
  return client_state_to_json(*state_, tasks);
}

std::pair<fs::path, Document> OpenChecklist::create_document_file(const Json* name,
                                                                  std::vector<Task> tasks) {
  const std::string normalized = normalize_checklist_name(name);
  fs::path path = unique_checklist_path(normalized);
  const std::int64_t now = env_.now_ms();
  const Json file_name(name_for_file_stem(normalized, stem_of(path)));
  Document document =
      sanitize_document_parts(&file_name, nullptr, nullptr, nullptr, std::move(tasks), now);
  write_document_file(path, document);
  return {std::move(path), std::move(document)};
}

std::pair<fs::path, std::shared_ptr<const Document>> OpenChecklist::create_known_document(
    const Json* name, std::vector<Task> tasks) {
  auto [path, created] = create_document_file(name, std::move(tasks));
  auto document = std::make_shared<const Document>(std::move(created));
  // The file is new under a name nobody else had; its stamp now is the one written.
  sync_.wrote(path, document, file_stamp(path).value_or(FileStamp{}));
  return {std::move(path), std::move(document)};
}

}  // namespace tickwell
