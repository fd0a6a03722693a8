// ChecklistApi: the page's operations, each handed to the part that owns
// what it changes; the initial load and the window layout are its own.
#include "service/checklist_api.h"

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

#include "records/values.h"

namespace tickwell {

namespace fs = std::filesystem;

namespace {

// A window size read as an integer cut toward zero; nullopt when it cannot be
// read or does not fit an int.
std::optional<int> window_size(const std::function<std::optional<double>()>& read) {
  std::optional<double> value;
  try {
    value = read();
  } catch (const std::exception&) {
    return std::nullopt;  // an unreadable size is replaced, never reported
  }
  // NaN has to go here, since both range comparisons below are false for it and it would reach the
  // cast.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  const double cut = std::trunc(*value);
  // Casting a double outside int's range is undefined, so the range is checked first, and after
  // the cut: 2147483647.9 becomes 2147483647 and still fits.
  if (cut < std::numeric_limits<int>::min() || cut > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(cut);
}

Json ok_result(bool ok) {
  Json result = Json::object();
  result["ok"] = ok;
  return result;
}

}  // namespace

// Members are built in the order the class declares them, which matters here: `open_` takes
// `settings_`, `library_` takes both, and `legacy_` takes `settings_`. Reordering the declarations
// would hand out references to parts not yet built.
ChecklistApi::ChecklistApi(fs::path settings_file, std::optional<fs::path> requested_document,
                           bool start_new_checklist, ServiceEnv& env)
    : env_(env),
      requested_document_(std::move(requested_document)),
      start_new_checklist_(start_new_checklist),
      settings_(env, std::move(settings_file)),
      open_(env, settings_),
      library_(env, settings_, open_),
      legacy_(env, settings_) {}

// The pointer is borrowed and must stay valid while bound. With none bound, sync_window_layout
// answers {"ok": false} and choose_checklist_file throws.
void ChecklistApi::bind_window(HostWindow* window) { window_ = window; }

ClientState ChecklistApi::load_state() {
  load_state_cache();
  return open_.state();
}

// Runs the start sequence when no state is held; a later load just tells the open checklist that
// the page loads again, without repeating the import or choosing a document anew. The settings are
// reloaded first because the import and the open checklist share that store, and the import runs
// before launch_document() picks the file.
void ChecklistApi::load_state_cache() {
  if (open_.has_state()) {
    open_.page_loads_again();
    return;
  }
  settings_.reload();
  legacy_.run();
  open_.open_at_start(launch_document());
}

ClientState ChecklistApi::load_preview(const Json* rows) {
  // A page may ask for the preview first: that call does the start, and the load_state after it
  // finds the state already held.
  if (!open_.has_state()) load_state_cache();
  return open_.preview(rows);
}

Json ChecklistApi::save_state(const Json& state) {
  if (!state.is_object()) {
    throw std::runtime_error("save_state needs the checklist state as a JSON object");
  }
  return save_payload(save_payload_of(state));
}

Json ChecklistApi::save_payload(SavePayload payload) { return open_.save(std::move(payload)); }

Json ChecklistApi::save_changes(ChangesPayload payload) {
  return open_.save_changes(std::move(payload));
}

ClientState ChecklistApi::create_checklist(const Json* name) { return open_.create(name); }

ClientState ChecklistApi::rename_checklist(const Json* name, const Json* state) {
  return open_.rename(name, state);
}

// Resizes when the whole-number width differs from the target. With shortcuts hidden the target is
// 540, so a width of 540.6 is cut to 540 and left alone, while 1080 is resized to 540. An
// unreadable width falls back to the target and so causes no resize; an unreadable height becomes
// 920, used if the width has to change.
Json ChecklistApi::sync_window_layout(const Json* show_shortcuts) {
  if (window_ == nullptr) return ok_result(false);
  const int target = truthy(show_shortcuts) ? EXPANDED_WIDTH : COMPACT_WIDTH;
  const int width = window_size([this] { return window_->width(); }).value_or(target);
  const int height = window_size([this] { return window_->height(); }).value_or(DEFAULT_HEIGHT);
  if (width != target) window_->resize(target, height);
  return ok_result(true);
}

Json ChecklistApi::document_status() const { return open_.status(); }

ClientState ChecklistApi::save_as_new_checklist() { return open_.save_as_new(); }

Json ChecklistApi::save_settings(const Json& state) { return open_.save_settings(state); }

std::vector<ChecklistSummary> ChecklistApi::list_checklists() { return library_.list(); }

ClientState ChecklistApi::open_checklist(const Json* path) { return library_.open(path); }

// When move_to_trash returns true the held state is returned as it is. Otherwise a state may or
// may not be held; with none, load_state goes through the whole start sequence again to choose
// what to show.
ClientState ChecklistApi::delete_checklist(const Json* path) {
  if (library_.move_to_trash(path)) return open_.state();
  return open_.has_state() ? open_.state() : load_state();
}

std::vector<TaskMatch> ChecklistApi::search_checklists(const Json* query) {
  return library_.search(query);
}

std::vector<DatedTask> ChecklistApi::list_dated_tasks() { return library_.dated_tasks(); }

Json ChecklistApi::set_task_done(const Json* path, const Json* id, const Json* done) {
  return library_.set_task_done(path, id, done);
}

Json ChecklistApi::append_tasks(const Json* path, const Json* tasks) {
  return library_.append_tasks(path, tasks);
}

Json ChecklistApi::remove_tasks(const Json* path, const Json* ids) {
  return library_.remove_tasks(path, ids);
}

Json ChecklistApi::duplicate_checklist(const Json* path, const Json* as_template) {
  return library_.duplicate(path, as_template);
}

Json ChecklistApi::add_checklist(const Json* name) { return library_.add(name); }

std::vector<TrashedFile> ChecklistApi::list_trashed_checklists() { return library_.trashed(); }

Json ChecklistApi::restore_checklist(const Json* path) { return library_.restore(path); }

std::optional<ClientState> ChecklistApi::choose_checklist_file() {
  if (window_ == nullptr) throw std::runtime_error("cannot show the file chooser: no window");
  const std::optional<std::string> chosen =
      window_->choose_file_to_open({"Open a checklist", "Checklists", "*.tkwl"});
  if (!chosen) return std::nullopt;
  // open_checklist takes its path as JSON, as from the page, so the chosen text is wrapped; the
  // local outlives the call that reads it through the pointer.
  const Json path(*chosen);
  return open_checklist(&path);
}

// The outside check comes first and its answer is kept for refresh(). Whether a state is held is
// tested after it, so that refresh() has a checklist to work on even if none was loaded before or
// remains after the check.
Json ChecklistApi::refresh_state() {
  const Json change = open_.check_outside_change();
  if (!open_.has_state()) load_state_cache();
  return open_.refresh(change);
}

// Unlike refresh_state, this does not start a load when no state is held.
Json ChecklistApi::check_outside_change() { return open_.check_outside_change(); }

Json ChecklistApi::take_pending_change() { return open_.take_pending_change(); }

Json ChecklistApi::list_history() { return open_.list_history(); }

Json ChecklistApi::restore_version(const Json* id) { return open_.restore_version(id); }

}  // namespace tickwell
