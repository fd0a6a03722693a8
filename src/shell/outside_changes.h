// Keeps a watch on the open checklist's file and tells the page when another
// program changed, renamed or deleted it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "desktop/file_watch.h"
#include "ports/host_window.h"
#include "service/checklist_api.h"

namespace tickwell {

// Three threads meet here: the watch reports on its own (or the loop's), the
// file watch lives on the loop's thread (GIO delivers there), and the service
// takes calls on the bridge's thread, one at a time with the page's.
class OutsideChanges {
 public:
  using WatchFile = std::function<std::unique_ptr<FileWatch>(const std::filesystem::path&,
                                                             std::function<void()>)>;
  // WebViewHost::post_to_loop and post_to_calls.
  using Post = std::function<void(std::function<void()>)>;

  OutsideChanges(ChecklistApi& api, WatchFile watch_file, Post post_to_loop, Post post_to_calls);
  // On the loop's thread, once the loop has ended; waits for a look at the
  // file that is under way. Nothing posted runs after it.
  ~OutsideChanges();
  OutsideChanges(const OutsideChanges&) = delete;
  OutsideChanges& operator=(const OutsideChanges&) = delete;

  // Where the page's notices go; none until bound.
  void bind_window(HostWindow* window);
  // Where the service's calls run (after every page operation, and before
  // the loop starts): has the loop watch the current checklist's file when
  // it is not the one asked for already. A file that cannot be watched stays
  // unwatched: every save still checks it. Never fails.
  void follow();

 private:
  // On the loop's thread: watches `path` (none: nothing).
  void watch(const std::optional<std::filesystem::path>& path);
  // Where the service's calls run: the service looks at the file, the page
  // hears what changed, and the watch follows a rename.
  void settled();

  // What posted tasks find this object through: null once it is going. A
  // job may post another (a host without threads runs it at once), so the
  // lock may be taken again on the same thread.
  struct Link {
    std::recursive_mutex mutex;
    OutsideChanges* self = nullptr;
  };
  // Runs `job` on this object unless it is gone, one job at a time.
  static std::function<void()> guarded(std::shared_ptr<Link> link,
                                       std::function<void(OutsideChanges&)> job);

  ChecklistApi& api_;
  WatchFile watch_file_;
  Post post_to_loop_;
  Post post_to_calls_;
  HostWindow* window_ = nullptr;
  std::optional<std::filesystem::path> asked_;  // the calls' thread's
  std::unique_ptr<FileWatch> watch_;            // the loop's thread's
  std::shared_ptr<Link> link_;
};

}  // namespace tickwell
