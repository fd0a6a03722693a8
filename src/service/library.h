// The library: the checklists within the user's reach (every checklist file
// directly in the checklists folder and every recent document outside it),
// listed, searched, opened and moved to the trash. Keeps the summaries
// (ChecklistLibrary); opening one, and what comes after the current one
// went, is the open checklist's.
#pragma once

#include <filesystem>
#include <vector>

#include "records/client_state.h"
#include "records/record_file.h"
#include "service/checklist_library.h"
#include "service/open_checklist.h"
#include "service/service_env.h"
#include "service/settings_store.h"

namespace tickwell {

class Library {
 public:
  // `env`, `settings` and `open` outlive this object.
  Library(ServiceEnv& env, SettingsStore& settings, OpenChecklist& open)
      : env_(env), settings_(settings), open_(open) {}

  // ChecklistApi::list_checklists, search_checklists and open_checklist.
  std::vector<ChecklistSummary> list();
  std::vector<TaskMatch> search(const Json* query);
  ClientState open(const Json* path);
  // Moves the checklist file at `path` to the trash and takes it off the
  // recent documents; when it was the current one, opens the next
  // (OpenChecklist::open_first_of). Returns whether it was the current one.
  // Throws as ChecklistApi::delete_checklist says, changing nothing.
  bool move_to_trash(const Json* path);
  // ChecklistApi::list_dated_tasks and set_task_done.
  std::vector<DatedTask> dated_tasks();
  Json set_task_done(const Json* path, const Json* id, const Json* done);
  // ChecklistApi::append_tasks, remove_tasks and duplicate_checklist
  // (library_transfer.cc).
  Json append_tasks(const Json* path, const Json* tasks);
  Json remove_tasks(const Json* path, const Json* ids);
  Json duplicate(const Json* path, const Json* as_template);
  Json add(const Json* name);
  // ChecklistApi::list_trashed_checklists and restore_checklist
  // (library_transfer.cc).
  std::vector<TrashedFile> trashed();
  Json restore(const Json* path);

 private:
  // The checklist file `path_value` names, checked for a change by
  // `operation`: a checklist file within reach that this program may write.
  // Throws std::runtime_error starting with `failed` and saying why.
  std::filesystem::path writable_checklist(const Json* path_value, const char* operation,
                                           const std::string& failed_start);
  // The checklist files list() summarises, each file once.
  std::vector<std::filesystem::path> paths() const;
  // list(), with the task texts kept for a search when `for_search`.
  std::vector<ChecklistSummary> list(bool for_search);

  ServiceEnv& env_;
  SettingsStore& settings_;
  OpenChecklist& open_;
  ChecklistLibrary summaries_;
};

}  // namespace tickwell
