// ChecklistApi: the one object the page works through (initial load, save,
// create, rename, window layout, the library, history). A thin facade: the
// open checklist (open_checklist.h), the library (library.h), the settings
// (settings_store.h) and the import of the earlier version's data
// (legacy_migration.h) own the state; the system is reached through one
// ServiceEnv (service_env.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "ports/host_window.h"
#include "records/checklist.h"
#include "records/client_state.h"
#include "records/record_file.h"
#include "records/save_payload.h"
#include "records/settings.h"
#include "service/checklist_library.h"
#include "service/legacy_migration.h"
#include "service/library.h"
#include "service/open_checklist.h"
#include "service/service_env.h"
#include "service/settings_store.h"
#include "storage/platform.h"

namespace tickwell {

inline constexpr int COMPACT_WIDTH = 540;
inline constexpr int EXPANDED_WIDTH = 1080;
inline constexpr int DEFAULT_HEIGHT = 920;
inline constexpr int MIN_WIDTH = 380;
inline constexpr int MIN_HEIGHT = 560;

class ChecklistApi {
 public:
  // Reads and writes no file. Every system call besides reading and writing
  // files goes through `env`, which outlives the service (the real system
  // by default; tests give it a FakeEnv).
  ChecklistApi(std::filesystem::path settings_file,
               std::optional<std::filesystem::path> requested_document, bool start_new_checklist,
               ServiceEnv& env = default_service_env());
  ChecklistApi(const ChecklistApi&) = delete;
  ChecklistApi& operator=(const ChecklistApi&) = delete;

  void bind_window(HostWindow* window);

  // Page operations. nullptr stands for an argument the page left out. Each
  // throws std::runtime_error naming the path when a folder cannot be created
  // or a file cannot be written; the service stays usable for the next call.
  // The first load also removes the temporary files that a killed run's
  // writes left beside the launch document (see temporary_files.h).
  ClientState load_state();
  // The state load_state gives, its tasks cut to what the first `rows` rows
  // of the list show (a number, at most MAX_PREVIEW_ROWS; PREVIEW_ROWS when
  // left out or not a number): for a page to show before the whole state has
  // come. Unlike load_state it changes nothing the page's saves build on.
  ClientState load_preview(const Json* rows = nullptr);
  // Throws std::runtime_error, writing nothing, when `state` is not an object.
  Json save_state(const Json& state);  // {"ok": true}
  ClientState create_checklist(const Json* name = nullptr);
  ClientState rename_checklist(const Json* name, const Json* state = nullptr);
  // Throws what the window's resize throws.
  Json sync_window_layout(const Json* show_shortcuts);  // {"ok": true|false}
  // What the page should tell about the current checklist, beside the client
  // state: {"readOnly": whether its file cannot be written, or is not a
  // checklist this program may write (document_kind), "message": why it is
  // read-only, or that the launch document could not be opened and a new
  // checklist was made instead; "" when there is nothing to tell}.
  Json document_status() const;
  // Makes a new numbered checklist in the checklists folder, named after the
  // current one, holding the current checklist's tasks as last read, and
  // switches to it as create_checklist does; the current file is not
  // touched. For a checklist shown read-only. Throws as create_checklist does.
  ClientState save_as_new_checklist();
  // Stores the display settings of `state` (a client state, or any value:
  // a non-object gives the defaults) without writing the checklist, for a
  // page showing a read-only checklist. Throws std::runtime_error naming the
  // settings file when it cannot be written.
  Json save_settings(const Json& state);  // {"ok": true}

  // The checklists within reach: every checklist file directly in the
  // checklists folder and every recent document outside it that is still a
  // checklist file, newest update first, the current one marked. Conflict
  // copies beside them are merged into them first and not listed (see
  // take_pending_change). Never fails.
  std::vector<ChecklistSummary> list_checklists();
  // Makes the checklist file at `path` (a string, home-expanded) current as a
  // start that asked for it would: resolved, first in the recent documents,
  // the settings written, its client state built, cached and returned. Throws
  // std::runtime_error naming the path, and changes nothing, when nothing is
  // there, it is a folder, its name does not end in ".tkwl" or it cannot be
  // read as a checklist.
  ClientState open_checklist(const Json* path);
  // Moves the checklist file at `path` to the desktop's trash and takes it off
  // the recent documents. Returns the client state to show next: the current
  // one when another checklist went; after the current one, the most recently
  // updated readable checklist left, or a new numbered one. Throws
  // std::runtime_error naming the path, and changes nothing, when it is no
  // checklist file, lies neither directly in the checklists folder nor among
  // the recent documents, or cannot be moved to the trash.
  ClientState delete_checklist(const Json* path);
  // The tasks of every checklist list_checklists lists whose case-folded text
  // contains the case-folded `query` (a string), in that list's order and tree
  // order, at most MAX_SEARCH_MATCHES. Throws std::runtime_error when `query`
  // is no string.
  std::vector<TaskMatch> search_checklists(const Json* query);
  // The open tasks with a valid due day (records/task_tokens.h) of every
  // checklist list_checklists lists, sorted by due day (ChecklistLibrary::dated_tasks).
  std::vector<DatedTask> list_dated_tasks();
  // Ticks (`done` true) or unticks the task `id` of the checklist at `path`,
  // one list_checklists lists, by the completion rule (records/completion.h):
  // a repeating task moves to its next day instead. Written as every save
  // is, merged with any other writer's change; the window holding that
  // checklist hears of it as of a change made elsewhere. {"ok": true}, with
  // "repeated": the task's new text when it moved. Throws std::runtime_error
  // naming the path or the id when the arguments are wrong, the file is out
  // of reach, not a checklist this program may write, or has no such task.
  Json set_task_done(const Json* path, const Json* id, const Json* done);
  // Adds `tasks` (an array of task records, with their ids and creation
  // times as given) to the end of the checklist at `path`, one
  // list_checklists lists, written as every save is; the window holding that
  // checklist hears of it as of a change made elsewhere. {"ok": true}.
  // Throws std::runtime_error naming the path, and writes nothing, when the
  // arguments are wrong, a task has no id or one given twice, the checklist
  // already has a task of one of the ids (naming it), or the file is out of
  // reach or not a checklist this program may write.
  Json append_tasks(const Json* path, const Json* tasks);
  // Takes the tasks whose ids are in `ids` (an array of strings), with their
  // subtasks, out of the checklist at `path`, written as append_tasks
  // writes: {"ok": true, "removed": how many were found}. Ids it does not
  // hold are passed over. Throws as append_tasks does.
  Json remove_tasks(const Json* path, const Json* ids);
  // Makes a copy of the checklist at `path` (one list_checklists lists) in
  // the checklists folder, named as a new checklist of its name would be
  // ("Groceries 1"), its tasks with new ids; `as_template` true: every task
  // unticked, its progress cleared, made now. The current checklist stays.
  // {"ok": true, "path", "name"}. Throws as append_tasks does, or naming the
  // new file when it cannot be written.
  Json duplicate_checklist(const Json* path, const Json* as_template);
  // Makes a new empty checklist of the name `name` (normalised and numbered
  // as create_checklist does) in the checklists folder without opening it,
  // as the place a move takes tasks to: {"ok": true, "path", "name"}. Throws
  // std::runtime_error naming the path when it cannot be written.
  Json add_checklist(const Json* name);
  // The checklist files in the desktop's trash, the latest deleted first.
  // Never fails.
  std::vector<TrashedFile> list_trashed_checklists();
  // Puts the checklist last moved to the trash from `path` back there (and
  // among the recent documents when that is outside the checklists folder):
  // {"ok": true, "path"}. Throws std::runtime_error naming the path when
  // none from there is in the trash or it cannot be put back.
  Json restore_checklist(const Json* path);
  // Asks for a checklist file with the window's file chooser and opens it as
  // open_checklist does; nullopt when the user cancels. Throws
  // std::runtime_error when no window is bound, no chooser can be shown, or
  // open_checklist refuses the file.
  std::optional<ClientState> choose_checklist_file();
  // Page operation after a change notice: the current checklist, with what
  // another writer changed merged in:
  // {"ok": true, "revision": N, "state": ...}. A page that takes
  // the state names the revision N as the base of its next save (as
  // "baseRevision" in save_state, as `base` in save_changes); one that keeps
  // its own edits instead leaves it out (page_revisions.h).
  Json refresh_state();
  // Looks at the current checklist's file while the page is idle (one stat
  // when nothing changed). Returns what the page should hear of, as
  // {"change": "changed" | "moved" | "deleted", "notice": text?}, or null.
  // A changed or renamed file becomes the cached state; conflict copies of
  // it that a sync tool left beside it are merged in (a look at the folder),
  // which also counts as "changed", with a notice. Never fails.
  Json check_outside_change();
  // What the page should hear after an operation, as check_outside_change
  // answers, when the operation merged conflict copies it cannot report in
  // its own answer (list_checklists); null when nothing. Taking it clears it.
  Json take_pending_change();
  // The current checklist's history, newest first (ChecklistHistory::list):
  // a JSON array of history_entry_to_json; empty without a current
  // checklist. Never fails.
  Json list_history();
  // The checklist of the history entry `id` (a string list_history gave) as
  // {"name", "created_at", "updated_at", "tasks"}, for the page to apply as
  // an edit and save; writes nothing. Throws std::runtime_error saying why
  // when `id` is no string, names no entry kept, or cannot be read.
  Json restore_version(const Json* id);

  // Runs the page operation `operation` with `arguments_json`, the text of a
  // JSON array of its arguments (missing trailing ones are absent), and returns
  // the result as compact JSON text. Throws std::exception with a message for
  // the page when the operation fails or is unknown.
  std::string call(std::string_view operation, std::string_view arguments_json);
  // save_state with the page's state already read into its parts (as the
  // bridge reads it straight from the call's text).
  Json save_payload(SavePayload payload);
  // save_state of the page's state whose tasks are the tree the page last
  // got from the service or saved, with `edits` applied: the same writes,
  // in the same order, with the same bytes. The page names that tree by
  // `base`: the revision its last save_changes or refresh_state
  // was answered with, or null when it got or saved its tree by another
  // operation since (page_revisions.h). Returns what save_state returns,
  // with "revision" added for the next call; writes nothing and returns
  // {"ok": false, "reason": "stale"} when the base is not the tree the
  // service holds or an edit does not fit it, and the page then saves its
  // whole state. Throws as save_state does.
  Json save_changes(ChangesPayload payload);
  // The largest checklist file opened (by default MAX_CHECKLIST_BYTES), so
  // that tests need no huge file. A larger one is not read, and never written.
  void set_max_checklist_bytes(std::uintmax_t max_bytes) {
    open_.set_max_checklist_bytes(max_bytes);
  }

  // What the service holds, for the program's other parts and for tests.
  // The settings record in memory (the settings file mirrors it after each change).
  const Settings& settings() const { return settings_.settings(); }
  // The current checklist's file; none before the first load.
  const std::optional<std::filesystem::path>& current_document_path() const { return open_.path(); }
  // The client state the page is handed, without its tasks; none before the
  // first load.
  const std::optional<ClientState>& initial_state_cache() const { return open_.state_heading(); }
  // The cached client state with its tasks (a copy of the task tree). Throws
  // std::logic_error when nothing is cached.
  ClientState cached_state() const { return open_.state(); }

 private:
  // load_state's work, leaving the state held without copying it out.
  void load_state_cache();
  // Which checklist a start opens (launch_document.cc): the requested one,
  // the pending one, a new one, the most recent one, the newest file, or a
  // new one after all.
  std::filesystem::path launch_document();
  // call() for a known operation, without what the table says it hands out.
  std::string answer_call(std::string_view operation, std::string_view arguments_json);

  ServiceEnv& env_;
  std::optional<std::filesystem::path> requested_document_;
  bool start_new_checklist_ = false;
  HostWindow* window_ = nullptr;
  SettingsStore settings_;
  OpenChecklist open_;
  Library library_;
  LegacyImport legacy_;
};

}  // namespace tickwell
