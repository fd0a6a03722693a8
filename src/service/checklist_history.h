// The recent versions of each checklist, kept in the program's data folder
// (never beside the file, where sync tools would see them): recorded after
// each save, thinned out as they age, listed with what each changed, and
// read back for a restore. Conflict copies and unreadable copies of the
// checklist are listed beside them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/checklist.h"
#include "records/checklist_changes.h"
#include "storage/locations.h"

namespace tickwell {

// Below the data folder, in HISTORY_FOLDER_NAME: one folder per checklist,
// named by its creation time, which a rename keeps ("<created_at>", or
// "<created_at>-2", "-3", ... for copies of one checklist made in a file
// manager, which share it); each version is "<time in ms>.tkwl". Beside each
// folder, "<folder name>.checklist" names the file it belongs to. Conflict
// copies are kept in MERGED_COPIES_FOLDER_NAME.

inline constexpr std::int64_t HISTORY_HOUR_MS = 60 * 60 * 1000;
inline constexpr std::int64_t HISTORY_DAY_MS = 24 * HISTORY_HOUR_MS;
inline constexpr std::int64_t HISTORY_KEPT_MS = 30 * HISTORY_DAY_MS;
inline constexpr std::uint64_t HISTORY_SIZE_LIMIT = 50ull * 1024 * 1024;  // per checklist
// A save that adds or removes no task (typing in tasks, ticking them),
// within this time of the first save of a run of such saves, takes the place
// of the version before it: an hour of typing keeps a version a minute
// rather than one a keystroke. A save that adds or removes tasks always
// makes a version of its own, so what stood before it is kept.
inline constexpr std::int64_t HISTORY_RUN_MS = 60 * 1000;

struct StoredVersion {
  std::int64_t time = 0;   // epoch ms
  std::uint64_t size = 0;  // bytes
};
// Which versions to keep at `now`, in the order given: every one younger than
// an hour (or dated in the future), the newest of each clock hour for a day,
// the newest of each day (UTC) for HISTORY_KEPT_MS, none older; then, newest
// first, those that fit in `size_limit` bytes together, the newest always.
std::vector<bool> versions_to_keep(const std::vector<StoredVersion>& versions, std::int64_t now,
                                   std::uint64_t size_limit = HISTORY_SIZE_LIMIT);

struct HistoryEntry {
  std::string id;  // what restore asks for
  std::int64_t time = 0;
  std::string kind;  // "version", "conflict copy" or "unreadable copy"
  std::string name;  // the checklist's name in it ("" when unreadable)
  int tasks = 0;     // how many tasks it holds
  // What it changed from the version before it; none for the oldest
  // version and for copies.
  std::optional<ChecklistChanges> changes;
  bool readable = true;
};
// {"id", "time", "kind", "name", "tasks", "readable"} and, with changes,
// "added", "removed", "changed" and "rearranged".
Json history_entry_to_json(const HistoryEntry& entry);

class ChecklistHistory {
 public:
  using Clock = std::function<std::int64_t()>;
  // `clock` gives the time versions are stamped and aged with (now_ms by
  // default); `data_folder` where the history and the conflict copies live
  // (app_data_dir by default, asked at each use).
  explicit ChecklistHistory(Clock clock = {},
                            std::function<std::filesystem::path()> data_folder = {});

  // The checklist the service now holds (read, merged in from elsewhere, or
  // written). Remembers it only: should the next save be the first of this
  // run and this differ from the newest version kept, it is kept first, so
  // that what stood before the run's first save is never lost.
  void held(std::shared_ptr<const Document> document);
  // Records `document`, just written to `path`, as a version of its
  // checklist, unless it holds what the newest version holds, and thins the
  // checklist's versions out. Never fails: the save it follows has succeeded,
  // and a history that cannot be written (a full disk) must not undo that;
  // the version is then missing.
  // `now`: when it was written (the clock's time by default).
  void record(const std::filesystem::path& path, const std::shared_ptr<const Document>& document);
  void record(const std::filesystem::path& path, const std::shared_ptr<const Document>& document,
              std::int64_t now);

  // The versions of the checklist `current` (held at `path`), newest first,
  // then its conflict copies and the unreadable copies beside `path`, newest
  // first. Never fails: what cannot be listed is left out.
  std::vector<HistoryEntry> list(const std::filesystem::path& path, const Document& current) const;
  // The checklist of the entry `id` that list() gives for the same path and
  // checklist. Throws std::runtime_error saying why when there is no such
  // entry or it cannot be read as a checklist.
  Document version(const std::filesystem::path& path, const Document& current,
                   std::string_view id) const;

  // The folder of the versions of the checklist at `path` created at
  // `created_at`: the first of its creation time's folders that names this
  // file, or names none, or names a file that is gone (renamed or moved
  // elsewhere: its versions follow the checklist); that folder is then
  // marked as this file's. A copy of a checklist, whose first folder names
  // the original still there, gets a folder of its own.
  std::filesystem::path folder_for(const std::filesystem::path& path,
                                   std::int64_t created_at) const;

 private:
  struct Newest {
    std::filesystem::path folder;
    std::shared_ptr<const Document> document;  // nullptr: the folder holds none
    std::optional<std::filesystem::path> file;
    std::int64_t run_start = 0;  // when this run's run of saves began; 0: not this run's
  };
  // replacing: takes the place of the newest version, in its run;
  // starting_run: a version of its own that later saves may replace;
  // kept_apart: a version that none replaces.
  enum class Write { replacing, starting_run, kept_apart };
  void write_version(Newest& newest, const std::shared_ptr<const Document>& document,
                     std::int64_t time, Write how);
  void thin_out(const std::filesystem::path& folder, std::int64_t now) const;

  Clock clock_;
  std::function<std::filesystem::path()> data_folder_;
  std::shared_ptr<const Document> held_;
  std::optional<Newest> newest_;
  // folder_for's answers, by path and creation time.
  mutable std::map<std::pair<std::string, std::int64_t>, std::filesystem::path> folders_;
};

}  // namespace tickwell
