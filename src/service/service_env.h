// What the checklist service asks of the system besides reading and writing
// its files: renaming the earlier version's files, the desktop's trash and
// recent documents, the clocks, the pauses of a write that waits for another
// writer, the moment just before a write replaces a file, and the work a
// save leaves to be done after its answer. The program
// gives the service the real one (default_service_env); tests give it one
// FakeEnv (fake_service_env.h), which makes each of these deterministic.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "desktop/trash.h"

namespace tickwell {

class ServiceEnv {
 public:
  virtual ~ServiceEnv() = default;

  // Renames `from` to `to` as std::filesystem::rename does; sets `ec` when it
  // fails (a read-only folder, another file system) and never throws.
  virtual void rename_file(const std::filesystem::path& from, const std::filesystem::path& to,
                           std::error_code& ec) = 0;
  // Moves the file at `path` to the desktop's trash (desktop/trash.h). Throws
  // std::runtime_error naming the path when it cannot; the file then stays.
  virtual void move_to_trash(const std::filesystem::path& path) = 0;
  // The files in the desktop's trash (desktop/trash.h); never fails.
  virtual std::vector<TrashedFile> list_trash() = 0;
  // Puts a file list_trash gave back where it came from. Throws
  // std::runtime_error naming the path when it cannot (gone from the trash,
  // a file already at its place); the trash then keeps it.
  virtual void restore_from_trash(const TrashedFile& file) = 0;
  // Tells the desktop's recent-documents list about `path` (on Windows; a
  // no-op elsewhere). Never fails.
  virtual void announce_recent_document(const std::filesystem::path& path) = 0;
  // The wall clock in epoch milliseconds: what documents and versions are
  // stamped and aged with.
  virtual std::int64_t now_ms() = 0;
  // A clock that never goes back: how long a replaced version has been held.
  virtual std::chrono::steady_clock::time_point steady_now() = 0;
  // Waits `wait` before a write reads again a file it could not read.
  virtual void pause(std::chrono::milliseconds wait) = 0;
  // Runs in every checklist write after the new content is flushed and the
  // file looked at for the last time, right before the new content replaces
  // it: the real system does nothing; a test lets another writer land there.
  virtual void before_replace() = 0;
  // Runs `work` after the work handed here before it, without holding up the
  // call that hands it: what a save does once its file is written and its
  // answer may go (keeping the version in the history). The real system
  // runs it on a thread of its own (BackgroundQueue); the fake, at once.
  virtual void run_in_background(std::function<void()> work) = 0;
  // Returns once all the work handed to run_in_background has run.
  virtual void wait_for_background() = 0;
};

// The real system, living for the whole process.
ServiceEnv& default_service_env();

}  // namespace tickwell
