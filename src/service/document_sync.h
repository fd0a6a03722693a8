// What the service knows of the open checklist's file (what it last read or
// wrote there and the file's stamp then), the write that merges instead of
// overwriting another writer's change, and the check for changes made while
// the window was idle: rewrites, renames, deletions and unreadable files.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/checklist.h"
#include "service/service_env.h"
#include "storage/paths.h"

namespace tickwell {

// How long a write waits before each further read of a file that it cannot
// read (a sync tool may be half-way through writing it).
inline constexpr int UNREADABLE_RETRY_MS[] = {50, 150, 300};
// After those, a file still being written (its size or time moving between
// reads) is read again this often, for at most settle_limit_ms of its size.
inline constexpr int SETTLING_RETRY_MS = 250;
// Two seconds, and one more for each megabyte, at most a minute.
constexpr std::int64_t settle_limit_ms(std::uint64_t size) {
  const std::uint64_t extra = size / (1024 * 1024) * 1000;
  return 2000 + static_cast<std::int64_t>(extra < 58000 ? extra : 58000);
}
// How many times a write looks again at a file that other writers keep
// changing before it gives up.
inline constexpr int MAX_WRITE_ROUNDS = 20;
// How long a version a save took out of its place is held open for a
// writer that had opened it before (a program writing the file in place):
// what it writes there meanwhile is merged at the next check or write.
inline constexpr std::chrono::milliseconds HOLD_TAKEN_OUT_FOR{5000};
// At most this many are held at once (each keeps a whole version on disk
// until it goes): saves while typing come every few milliseconds, and a
// writer that opened the file before a save opened one of the last ones.
inline constexpr std::size_t MAX_TAKEN_OUT = 4;

class DocumentSync {
 public:
  // `env` gives the pauses between reads of an unreadable file, the clock
  // that ages held versions, and the moment right before a write replaces
  // the file (ServiceEnv::before_replace); it outlives this object.
  explicit DocumentSync(ServiceEnv& env);

  // The checklist at `path`, named after the file's stem, remembered as what
  // the file holds; nullptr (and nothing remembered) when nothing readable
  // is there. Never fails.
  std::shared_ptr<const Document> open(const std::filesystem::path& path);
  // Remembers `document` as just written at `path`, with the stamp the write gave.
  void wrote(const std::filesystem::path& path, std::shared_ptr<const Document> document,
             FileStamp stamp);

  struct Written {
    std::filesystem::path path;     // the file written
    std::filesystem::path checked;  // the file checked: the one asked for, or where it moved
    std::shared_ptr<const Document> document;  // what was written (`ours` unless merged)
    bool merged = false;                       // another writer's change was merged in
    bool moved = false;  // the file had been renamed elsewhere and was followed
    std::string notice;  // what the user should be told; "" for nothing
  };
  // Writes `ours` to `path` after checking it, and never over a version of
  // the file it has not seen:
  // - when nobody touched `path` since it was last read or written here, and
  //   `base` is what was read or written, `ours` is written as it is (the
  //   check costs one stat);
  // - when another writer changed it, or `base` is older than what it holds,
  //   ours is merged with it over `base` (merge_documents) and the merge is
  //   written; a file this object does not know is written as `ours`;
  // - when it is gone, it is looked for in its folder (renamed there by a file
  //   manager or another Tickwell) and followed; otherwise it was deleted and
  //   is written again with ours merged into the version last known, and the
  //   notice says so;
  // - when it cannot be read, it is read again after each UNREADABLE_RETRY_MS,
  //   and for as long as it is still being written (see settle_limit_ms); if
  //   it stays unreadable, ours is merged into the version last known and
  //   written, and the file that stood there is kept beside it
  //   (NAME.unreadable, NAME.unreadable-2, ...) where its writer's further
  //   bytes also land; the notice says where. A file that cannot even be
  //   opened (no permission to read it) is not written at all.
  // The new content replaces the version looked at and nothing else (see
  // replace_file_if_unchanged): a version another writer puts there in the
  // meantime is merged in, and the merge written again. The version replaced
  // is held for a while (HOLD_TAKEN_OUT_FOR): a writer that had it open and
  // writes into it afterwards has its change merged at the next write or
  // check.
  // Throws std::runtime_error naming the path when a read or write fails;
  // the file known here is then unchanged.
  Written write(const std::filesystem::path& path, std::shared_ptr<const Document> ours,
                const std::shared_ptr<const Document>& base);
  // Gives the known file, just written, the name `target` in one step that
  // replaces nothing; `target` becomes the known path. Throws
  // std::runtime_error naming `target` when something stands there or the
  // rename fails, and std::logic_error when no file is known.
  void rename_to(const std::filesystem::path& target);

  enum class Change { none, changed, moved, deleted };
  struct Checked {
    Change change = Change::none;
    std::string notice;  // for a deletion
  };
  // Looks at the known file while nothing is being written: one stat when
  // nothing changed. A new content (another writer's) or a new name becomes
  // what is known; a file that cannot be read now is left for the next
  // check or write. A late write into a version a save took out is merged
  // into what is known and written at once (Change::changed). Never fails.
  Checked check();

  // The known file and what it holds; nullptr / empty before any open or write.
  const std::filesystem::path* known_path() const;
  std::shared_ptr<const Document> known_document() const;
  // Whether the known file was followed away from `path` (a page may still
  // name the old path).
  bool followed_from(const std::filesystem::path& path) const;
  // Whether `path` is the known file and its stamp is still the one last
  // read or written here (one stat): what it holds is the known document.
  bool unchanged(const std::filesystem::path& path) const;

 private:
  struct Known {
    std::filesystem::path path;
    std::optional<FileStamp> stamp;  // nullopt: known to be deleted
    std::shared_ptr<const Document> document;
  };
  struct Read {
    enum { missing, unopenable, unreadable, readable } result = missing;
    Document document;
    FileStamp stamp;
    bool moved = false;  // an unreadable file whose version changed since the read before
  };
  static Read read(const std::filesystem::path& path);
  Read read_patiently(const std::filesystem::path& path);
  std::optional<std::pair<std::filesystem::path, Read>> find_moved() const;
  bool is_sync_tool_copy(const std::filesystem::path& candidate) const;
  void follow(const std::filesystem::path& to);
  // Keeps the file at `held` as NAME.unreadable (or -2, -3, ...) beside
  // `path`; returns where it is kept.
  static std::filesystem::path keep_unreadable(const std::filesystem::path& held,
                                               const std::filesystem::path& path);

  // A version a save took out of its place, held for late writes into it.
  struct TakenOut {
    std::shared_ptr<HeldFile> file;
    std::shared_ptr<const Document> had;  // what it held when taken out
    std::chrono::steady_clock::time_point at;
  };
  // `into` with what writers wrote into versions taken out since (each
  // merged over what it had), or nullptr when none was written into; lets go
  // of those held long enough. One that stays unreadable past the hold is
  // kept as NAME.unreadable beside the known file, and `notice` says so.
  std::shared_ptr<const Document> merge_late_writes(const std::shared_ptr<const Document>& into,
                                                    std::string& notice);
  void hold(std::shared_ptr<HeldFile> file, std::shared_ptr<const Document> had);

  ServiceEnv* env_;
  std::vector<TakenOut> taken_out_;
  std::optional<Known> known_;
  std::vector<std::filesystem::path> followed_from_;
};

// Whether two documents hold the same checklist: name, creation time and
// tasks (the update time aside).
bool same_checklist(const Document& a, const Document& b);

}  // namespace tickwell
