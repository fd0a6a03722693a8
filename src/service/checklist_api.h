// ChecklistApi: the one object the page works through (initial load, save,
// create, rename, window layout), plus the import of the earlier version's data.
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

#include "desktop/recent_documents.h"
#include "ports/host_window.h"
#include "records/checklist.h"
#include "records/client_state.h"
#include "records/record_file.h"
#include "records/save_payload.h"
#include "records/settings.h"
#include "service/checklist_history.h"
#include "service/checklist_library.h"
#include "service/conflict_copies.h"
#include "service/document_sync.h"
#include "storage/platform.h"

namespace tickwell {

inline constexpr int COMPACT_WIDTH = 540;
inline constexpr int EXPANDED_WIDTH = 1080;
inline constexpr int DEFAULT_HEIGHT = 920;
inline constexpr int MIN_WIDTH = 380;
inline constexpr int MIN_HEIGHT = 560;
// The largest checklist file opened. The program and its window hold about
// seven times a file's size at the peak of opening it (145 MB: 1.04 GB, the
// whole checklist shown 13 s after start on an idle machine; bench/huge and
// bench/figures.md): 160 MB keeps that near 1.1 GB and a wait one sits out.
inline constexpr std::uintmax_t MAX_CHECKLIST_BYTES = 160'000'000;

class ChecklistApi {
 public:
  // Reads and writes no file.
  ChecklistApi(std::filesystem::path settings_file,
               std::optional<std::filesystem::path> requested_document, bool start_new_checklist);

  void bind_window(HostWindow* window);

  // Page operations. nullptr stands for an argument the page left out. Each
  // throws std::runtime_error naming the path when a folder cannot be created
  // or a file cannot be written; the service stays usable for the next call.
  // The first load also removes the temporary files that a killed run's
  // writes left beside the launch document (see temporary_files.h).
  ClientState load_state();
  // load_state's work, leaving the state in initial_state_cache (with the
  // tasks of cached_state()) without copying it out.
  void load_state_cache();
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
  // Asks for a checklist file with the window's file chooser and opens it as
  // open_checklist does; nullopt when the user cancels. Throws
  // std::runtime_error when no window is bound, no chooser can be shown, or
  // open_checklist refuses the file.
  std::optional<ClientState> choose_checklist_file();
  // Page operation after a change notice: the current checklist, with what
  // another writer changed merged in:
  // {"ok": true, "revision": N, "serial": S, "state": ...}. The page names the
  // revision in its next save ("baseRevision") and S as the base of its next
  // save_changes when it takes the state; one that keeps its own edits
  // instead leaves both out.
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
  // `base`: the serial returned by its last save_changes, or null when it
  // got or saved its tree by another operation since. Returns what
  // save_state returns, with "serial" added for the next call; writes
  // nothing and returns {"ok": false, "reason": "stale"} when the base is
  // not the tree the service holds or an edit does not fit it, and the page
  // then saves its whole state. Throws as save_state does.
  Json save_changes(ChangesPayload payload);
  // The page has just been handed the cached client state (an operation that
  // answers with one): save_changes may rest on it with a null base.
  void page_took_cache() { page_holds_cache_ = initial_state_cache.has_value(); }

  // Writes `document` to `path` as the page's save, never over another
  // writer's change (DocumentSync::write, over the base of the page's
  // `base_revision`), and makes it the current document. Returns save_state's
  // result: {"ok": true}, with "revision", "serial" (as refresh_state's) and
  // "state" when the file written is not the page's state (a merge, a rename
  // followed, or `page_path_stale`: the page still names the file's name
  // before a rename elsewhere) and "notice" when the user should be told
  // something. Every save path goes through here.
  Json _store_document(const std::filesystem::path& path, Document document,
                       std::optional<std::int64_t> base_revision, bool page_path_stale = false);

  // Internal operations of the service and of the legacy migration. They are
  // public so that tests can drive a stage on its own; the program calls only
  // the page operations above.
  Settings _load_settings_file() const;
  void _save_settings_file();
  std::optional<Document> _load_document_if_available(
      const std::optional<std::filesystem::path>& document_path) const;
  void _write_document_file(const std::filesystem::path& document_path, const Document& document);
  void _remember_recent_document(const std::filesystem::path& document_path);
  void _notify_recent_document(const std::filesystem::path& document_path);
  std::pair<std::filesystem::path, Document> _create_document(const Json* name);
  std::filesystem::path _resolve_launch_document();
  void _move_legacy_checklists_to_portable_storage();
  void _restore_last_resort_legacy_document();
  void _migrate_legacy_state_if_needed();

  // Where the Windows shell announcement goes (by default the native platform
  // and shell), so that tests can see what would be announced.
  void set_recent_documents_shell(Platform platform, RecentDocumentsShell* shell);
  // How the folder move renames a file (by default std::filesystem::rename),
  // so that tests can make a move fail as a read-only folder would.
  using RenameFile = std::function<void(const std::filesystem::path& from,
                                        const std::filesystem::path& to, std::error_code& ec)>;
  void set_rename_file(RenameFile rename_file);
  // How delete_checklist moves a file to the trash (by default move_to_trash),
  // so that tests can make the trash refuse.
  using MoveToTrash = std::function<void(const std::filesystem::path& path)>;
  void set_move_to_trash(MoveToTrash move_to_trash);
  // How a write waits before reading an unreadable file again (by default it
  // sleeps), so that tests can change the file meanwhile.
  void set_pause(DocumentSync::Pause pause);
  // What runs in every checklist write just before the new content replaces
  // the file (see DocumentSync::set_before_replace), so that tests can let
  // another writer land at that moment.
  void set_before_replace(std::function<void()> before_replace);
  // The clock the history stamps and ages versions with (by default now_ms).
  void set_history_clock(ChecklistHistory::Clock clock);
  // The largest checklist file opened (by default MAX_CHECKLIST_BYTES), so
  // that tests need no huge file. A larger one is not read, and never written.
  void set_max_checklist_bytes(std::uintmax_t max_bytes) { max_checklist_bytes_ = max_bytes; }

  // The state of the run's checklist work, in the order the constructor sets
  // it. The program changes it only through the operations above; tests read
  // it, and set `settings` up to drive a migration stage alone.
  std::filesystem::path settings_file;
  std::optional<std::filesystem::path> requested_document;
  bool start_new_checklist = false;
  HostWindow* window = nullptr;
  Settings settings;
  std::optional<std::filesystem::path> current_document_path;
  // The client state the page is handed, without its tasks: they are those
  // of the current document (cached_state() puts them in).
  std::optional<ClientState> initial_state_cache;
  // The cached client state with its tasks (a copy of the task tree). Throws
  // std::logic_error when nothing is cached.
  ClientState cached_state() const;

 private:
  // The current document after an operation wrote it: remembered, announced,
  // and described by a new cached client state, which shares its tasks.
  void open_document(const std::filesystem::path& path, std::shared_ptr<const Document> document);
  // The same without touching the recent list (a change made elsewhere).
  void cache_document(const std::filesystem::path& path, std::shared_ptr<const Document> document);
  // The tasks of the cached client state. Throws std::logic_error when
  // nothing is cached.
  const std::vector<Task>& cached_tasks() const;
  // The answer of an operation that hands the page the cached state.
  std::string format_cached_state() const;
  // call() for a known operation, without what the table says it hands out.
  std::string answer_call(std::string_view operation, std::string_view arguments_json);
  // The cached state as the "state" member of a result, copying no tree.
  Json cached_state_json() const;
  // A checklist _create_document just wrote (holding `tasks`) becomes the known file.
  std::pair<std::filesystem::path, std::shared_ptr<const Document>> create_known_document(
      const Json* name, std::vector<Task> tasks = {});
  // _create_document, with `tasks` in the new checklist.
  std::pair<std::filesystem::path, Document> create_document_file(const Json* name,
                                                                  std::vector<Task> tasks);
  // Reads the checklist at `path` as DocumentSync::open does, and notes
  // whether the file is one this program may write.
  std::shared_ptr<const Document> open_file(const std::filesystem::path& path);
  // Notes whether the file at `path` holds a checklist this program may write.
  void note_document_kind(const std::filesystem::path& path);
  // Throws std::runtime_error naming `path` when the file there is not a
  // checklist this program may write (another program's JSON, a newer
  // format). Reads the file unless it is the one last read or written here.
  void refuse_foreign_file(const std::filesystem::path& path) const;
  void reload_settings();
  // The checklist files list_checklists summarises, each file once.
  std::vector<std::filesystem::path> library_paths() const;
  // list_checklists, with the task texts kept for a search when `for_search`.
  std::vector<ChecklistSummary> list_library(bool for_search);

  // Conflict copies (conflict_merging.cc). What became of one copy.
  enum class CopyOutcome { left, merged };
  // Merges `copy` into its checklist, which `sync` knows at `checklist_path`
  // as `checklist` (replaced by what was written), keeps the copy in the
  // data folder and moves it to the trash, adding what the user should hear
  // to `notice`. A copy that is the current document, cannot be read or, in
  // the host name form, is no copy by its content, is left. Throws
  // std::runtime_error naming the path when a write fails; the copy stays.
  CopyOutcome take_in_copy(DocumentSync& sync, const ConflictCopy& copy,
                           const std::filesystem::path& checklist_path,
                           std::shared_ptr<const Document>& checklist, std::string& notice);
  // The open checklist at `path`, which sync_ knows as `document`, with the
  // conflict copies beside it merged in; never fails.
  std::shared_ptr<const Document> merge_open_conflict_copies(
      const std::filesystem::path& path, std::shared_ptr<const Document> document,
      std::string& notice);
  // The same for a checklist being opened, whose notice document_status gives.
  std::shared_ptr<const Document> merge_copies_on_opening(const std::filesystem::path& path,
                                                          std::shared_ptr<const Document> document);
  // Merges the conflict copies of the checklists `paths` and takes the
  // merged copies out of `paths`; never fails.
  void merge_listed_conflict_copies(std::vector<std::filesystem::path>& paths);
  // What the page hears after the call that merged copies it could not tell of.
  Json pending_change_;
  // Copies merged as a checklist opened: told by document_status, once.
  mutable std::optional<std::pair<std::filesystem::path, std::string>> merge_notice_;

  // The checklist made at the initial load in place of a launch document
  // that could not be opened, and the message that says so.
  std::optional<std::pair<std::filesystem::path, std::string>> open_failure_;
  // The file last opened when it is not a checklist this program may write,
  // and why (document_kind's reason): it is shown read-only and never written.
  std::optional<std::pair<std::filesystem::path, std::string>> foreign_file_;
  // The document whose tasks complete initial_state_cache; the tree is held
  // once, here (and by sync_ and page_bases_, which share it).
  std::shared_ptr<const Document> cached_document_;
  // Whether the page holds the tree in initial_state_cache: the serial its
  // last save was answered with, or (page_holds_cache_) the client state it
  // was last handed. cache_document forgets both; the operations that hand
  // the page its tree or take the page's tree as it stands set them again.
  std::optional<std::uint64_t> changes_base_;
  std::uint64_t changes_serial_ = 0;
  bool page_holds_cache_ = false;
  // Gives a save_changes answer the serial of the tree now held, unless it
  // has one already (an answer that carries a state of its own).
  Json hand_out_serial(Json result);
  // A new serial for the tree in initial_state_cache: a save_changes naming
  // it rests on that tree. Handed out with that tree only, so that only a page
  // that took it can name it.
  std::uint64_t hold_serial();
  std::uintmax_t max_checklist_bytes_ = MAX_CHECKLIST_BYTES;
  Platform announce_platform_;
  RecentDocumentsShell* recent_documents_shell_;
  RenameFile rename_file_;
  MoveToTrash move_to_trash_;
  ChecklistLibrary library_;
  DocumentSync sync_;
  PageBases page_bases_;
  ChecklistHistory history_;
  // The settings as the file held them when last read or written here;
  // none before this service read the file (a test that sets `settings`).
  std::optional<Settings> settings_on_disk_;
};

}  // namespace tickwell
