// Watching one file for changes made by other programs, behind a seam: GIO's
// file monitor on Linux (file_watch_linux.cc), the folder's change journal on
// Windows (file_watch_win.cc), the file's stamp looked at twice a second on
// macOS (file_watch_mac.cc).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "storage/platform.h"

namespace tickwell {

// How long a file must stay quiet after a change before the watch reports it:
// a writer (a sync tool, another Tickwell) may take several steps.
inline constexpr int FILE_SETTLE_MS = 300;

class FileWatch {
 public:
  virtual ~FileWatch() = default;
};

// Starts watching the folder entry `path`: its content, its creation and
// deletion, and renames to or from its name. `changed` is called once the
// entry has been quiet for FILE_SETTLE_MS after one or more changes; on Linux
// on the thread whose GLib main loop runs (the host's), elsewhere on a thread
// of the watch, so the caller hands it to its own loop. The watch stops when
// destroyed, and `changed` is not called after that. Throws
// std::runtime_error naming the path when the system cannot watch it.
std::unique_ptr<FileWatch> watch_file(const std::filesystem::path& path,
                                      std::function<void()> changed);

// Whether a name the system reports for an entry of the watched folder is the
// watched file's name: on Windows without regard to letter case, elsewhere exactly.
bool is_watched_name(Platform platform, std::string_view watched, std::string_view reported);

}  // namespace tickwell
