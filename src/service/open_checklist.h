// The open checklist: its file as last read or written (DocumentSync), the
// client state the page is handed (its tasks the document's, held once),
// the handshake about which tree the page holds (PageRevisions), its
// versions (ChecklistHistory), and what the page should be told about it
// (read-only, a failed open, conflict copies merged). Every write of a
// checklist goes through here, and never replaces what it has not seen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/checklist.h"
#include "records/client_state.h"
#include "records/save_payload.h"
#include "service/checklist_history.h"
#include "service/checklist_library.h"
#include "service/conflict_copies.h"
#include "service/document_sync.h"
#include "service/page_revisions.h"
#include "service/service_env.h"
#include "service/settings_store.h"

namespace tickwell {

// The largest checklist file opened. The program and its window hold about
// seven times a file's size at the peak of opening it (145 MB: 1.04 GB, the
// whole checklist shown 13 s after start on an idle machine; bench/huge and
// bench/figures.md): 160 MB keeps that near 1.1 GB and a wait one sits out.
inline constexpr std::uintmax_t MAX_CHECKLIST_BYTES = 160'000'000;

class OpenChecklist {
 public:
  // `env` and `settings` outlive this object. Opens nothing.
  OpenChecklist(ServiceEnv& env, SettingsStore& settings);
  // Waits for the history's versions still being kept in the background.
  ~OpenChecklist();
  OpenChecklist(const OpenChecklist&) = delete;
  OpenChecklist& operator=(const OpenChecklist&) = delete;

  // The current checklist's file; none before the first open.
  const std::optional<std::filesystem::path>& path() const { return path_; }
  // Whether a client state is held (after the first open or create).
  bool has_state() const { return state_.has_value(); }
  // The client state held, without its tasks (state() puts them in); none
  // before the first open.
  const std::optional<ClientState>& state_heading() const { return state_; }
  // The client state held, with its tasks (a copy of the tree), as JSON
  // text and as JSON. Each throws std::logic_error when none is held.
  ClientState state() const;
  std::string state_text() const;
  Json state_json() const;
  // The page has just been handed the client state held: a changes-only
  // save may rest on it without naming a revision.
  void page_took_state();

  // Opens the launch document `path` of an initial load, as
  // ChecklistApi::load_state says (removing a killed run's temporary files
  // beside it); one that cannot be opened gives way to a new checklist, and
  // status() says so. Throws std::runtime_error naming the path when a file
  // cannot be written.
  void open_at_start(std::filesystem::path path);
  // A page that loads again starts over from the state held.
  void page_loads_again();
  // Opens the checklist file at `path` (resolved; `shown` is the path as the
  // page named it, for messages) as ChecklistApi::open_checklist says.
  ClientState open(const std::filesystem::path& shown, const std::filesystem::path& path);
  // After the current file went to the trash: opens the first readable
  // checklist of `candidates`, else a new numbered one.
  ClientState open_first_of(const std::vector<ChecklistSummary>& candidates);
  // ChecklistApi::create_checklist and save_as_new_checklist.
  ClientState create(const Json* name);
  ClientState save_as_new();
  // Writes a new numbered checklist named after `name` (normalised), empty,
  // without opening it: the launch document of a start that asks for a new
  // one. Throws std::runtime_error naming the path when it cannot be written.
  std::filesystem::path create_file(const Json* name);

  // The page's saves (ChecklistApi::save_payload, save_changes,
  // rename_checklist and save_settings).
  Json save(SavePayload payload);
  Json save_changes(ChangesPayload payload);
  ClientState rename(const Json* name, const Json* state);
  Json save_settings(const Json& state);

  // Another writer's changes (ChecklistApi::refresh_state,
  // check_outside_change and take_pending_change). refresh() hands out the
  // state held, with what `change` (check_outside_change's answer) tells.
  Json refresh(const Json& change);
  Json check_outside_change();
  Json take_pending_change();
  // Merges the conflict copies of the checklists `paths` and takes the
  // merged copies out of `paths`; never fails. The page hears of it through
  // take_pending_change.
  void merge_listed_conflict_copies(std::vector<std::filesystem::path>& paths);

  // ChecklistApi::document_status, list_history, restore_version and load_preview
  // (which needs a state held).
  Json status() const;
  Json list_history() const;
  Json restore_version(const Json* id) const;
  ClientState preview(const Json* rows) const;

  // The largest checklist file opened (by default MAX_CHECKLIST_BYTES), so
  // that tests need no huge file. A larger one is not read, and never written.
  void set_max_checklist_bytes(std::uintmax_t max_bytes) { max_checklist_bytes_ = max_bytes; }
  std::uintmax_t max_checklist_bytes() const { return max_checklist_bytes_; }

 private:
  // Writes `document` to `path` as the page's save, never over another
  // writer's change (DocumentSync::write, over the base of the page's
  // `revision`), and makes it the current document. Returns save_state's
  // result: {"ok": true}, with "revision" (for the page's next
  // save, whole or changes-only) and "state" when the file
  // written is not the page's state (a merge, a rename followed, or
  // `page_path_stale`: the page still names the file's name before a rename
  // elsewhere) and "notice" when the user should be told something. Every
  // save goes through here.
  Json store(const std::filesystem::path& path, Document document,
             std::optional<std::int64_t> revision, bool page_path_stale);
  // `document`, just read or written at `path`, becomes the one the page is
  // handed: remembered as recent, announced, and held.
  void switch_to(const std::filesystem::path& path, std::shared_ptr<const Document> document);
  // The current document after an operation wrote it: remembered, announced,
  // and described by a new client state, which shares its tasks.
  void open_document(const std::filesystem::path& path, std::shared_ptr<const Document> document);
  // The same without touching the recent list (a change made elsewhere).
  void cache_document(const std::filesystem::path& path, std::shared_ptr<const Document> document);
  const std::vector<Task>& cached_tasks() const;
  // A new numbered checklist holding `tasks`, written, known to sync_.
  std::pair<std::filesystem::path, std::shared_ptr<const Document>> create_known_document(
      const Json* name, std::vector<Task> tasks = {});
  std::pair<std::filesystem::path, Document> create_document_file(const Json* name,
                                                                  std::vector<Task> tasks);
  // Reads the checklist at `path` as DocumentSync::open does, and notes
  // whether the file is one this program may write.
  std::shared_ptr<const Document> open_file(const std::filesystem::path& path);
  void note_document_kind(const std::filesystem::path& path);
  // Throws std::runtime_error naming `path` when the file there is not a
  // checklist this program may write (another program's JSON, a newer
  // format). Reads the file unless it is the one last read or written here.
  void refuse_foreign_file(const std::filesystem::path& path) const;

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
  // The same for a checklist being opened, whose notice status() gives.
  std::shared_ptr<const Document> merge_copies_on_opening(const std::filesystem::path& path,
                                                          std::shared_ptr<const Document> document);

  // Hands the version just written at `path` to the history, kept once the
  // answer has gone (ServiceEnv::run_in_background). One version waits at
  // most: should the history fall behind (a large checklist saved at every
  // key), a later version takes the waiting one's place, so that neither
  // memory nor the wait at close grows with the saves.
  void keep_version(const std::filesystem::path& path, std::shared_ptr<const Document> document);
  struct WaitingVersion {
    std::filesystem::path path;
    std::shared_ptr<const Document> document;
    std::shared_ptr<const Document> held;  // what the service held before it
    std::int64_t time = 0;
  };

  ServiceEnv& env_;
  SettingsStore& settings_;
  std::optional<std::filesystem::path> path_;
  // The client state the page is handed, without its tasks: they are those
  // of cached_document_.
  std::optional<ClientState> state_;
  // The document whose tasks complete state_; the tree is held once, here
  // (and by sync_ and revisions_, which share it).
  std::shared_ptr<const Document> cached_document_;
  PageRevisions revisions_;
  DocumentSync sync_;
  ChecklistHistory history_;
  // The checklist the service holds, as the history should know it at the
  // next version (ChecklistHistory::held).
  std::shared_ptr<const Document> held_for_history_;
  std::mutex waiting_mutex_;
  std::optional<WaitingVersion> waiting_version_;  // guarded by waiting_mutex_
  std::uintmax_t max_checklist_bytes_ = MAX_CHECKLIST_BYTES;
  // What the page hears after the call that merged copies it could not tell of.
  Json pending_change_;
  // Copies merged as a checklist opened: told by status(), once.
  mutable std::optional<std::pair<std::filesystem::path, std::string>> merge_notice_;
  // The checklist made at the initial load in place of a launch document
  // that could not be opened, and the message that says so.
  std::optional<std::pair<std::filesystem::path, std::string>> open_failure_;
  // The file last opened when it is not a checklist this program may write,
  // and why (document_kind's reason): it is shown read-only and never written.
  std::optional<std::pair<std::filesystem::path, std::string>> foreign_file_;
};

}  // namespace tickwell
