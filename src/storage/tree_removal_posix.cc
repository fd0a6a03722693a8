// Link-safe removal of folder trees with the *at() calls: every step works
// relative to a folder already opened, and folders are opened with
// O_NOFOLLOW, so a link swapped in along the way is never followed.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "storage/tree_removal.h"

namespace tickwell {

namespace {

// The entry names of an open folder; takes ownership of `fd`.
std::vector<std::string> list_entries(int fd) {
  std::vector<std::string> names;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return names;
  }
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  return names;
}

void remove_entry_at(int parent_fd, const std::string& name) {
  if (::unlinkat(parent_fd, name.c_str(), 0) == 0) return;
  // Linux answers EISDIR for a folder; other systems EPERM.
  if (errno != EISDIR && errno != EPERM) return;
  const int fd = ::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  const int list_fd = ::dup(fd);
  if (list_fd >= 0) {
    for (const std::string& child : list_entries(list_fd)) remove_entry_at(fd, child);
  }
  ::close(fd);
  ::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

void remove_folder_entries_except(const std::filesystem::path& folder,
                                  const std::vector<std::string>& keep) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  const int list_fd = ::dup(fd);
  if (list_fd >= 0) {
    for (const std::string& name : list_entries(list_fd)) {
      if (std::find(keep.begin(), keep.end(), name) == keep.end()) remove_entry_at(fd, name);
    }
  }
  ::close(fd);
}

}  // namespace tickwell
