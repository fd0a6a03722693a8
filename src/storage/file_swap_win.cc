// The renames of a guarded replace on Windows: MoveFileExW without
// MOVEFILE_REPLACE_EXISTING never replaces what stands at the target; the
// system has no exchange of two names.
#include <windows.h>

#include <cerrno>

#include "storage/file_swap.h"

namespace tickwell {

SwapResult swap_files(const std::filesystem::path&, const std::filesystem::path&) noexcept {
  return SwapResult::unsupported;
}

SwapResult rename_without_replacing(const std::filesystem::path& from,
                                    const std::filesystem::path& to) noexcept {
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return SwapResult::done;
  // Callers word SwapResult::failed with errno, as on the other systems.
  switch (::GetLastError()) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return SwapResult::exists;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      errno = ENOENT;
      return SwapResult::missing;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      errno = EACCES;
      return SwapResult::failed;
    case ERROR_NOT_SAME_DEVICE:
      errno = EXDEV;
      return SwapResult::failed;
    case ERROR_DISK_FULL:
      errno = ENOSPC;
      return SwapResult::failed;
    default:
      errno = EIO;
      return SwapResult::failed;
  }
}

}  // namespace tickwell
