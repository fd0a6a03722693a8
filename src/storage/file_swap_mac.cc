// macOS: no exchange of names through POSIX, so a guarded replace looks at the
// target again just before it renames; a rename that must not replace links
// the new name first, which fails when something stands there.
#include <unistd.h>

#include <cerrno>

#include "storage/file_swap.h"

namespace tickwell {

SwapResult swap_files(const std::filesystem::path&, const std::filesystem::path&) noexcept {
  return SwapResult::unsupported;
}

SwapResult rename_without_replacing(const std::filesystem::path& from,
                                    const std::filesystem::path& to) noexcept {
  if (::link(from.c_str(), to.c_str()) != 0) {
    return errno == EEXIST ? SwapResult::exists
                           : (errno == ENOENT ? SwapResult::missing : SwapResult::failed);
  }
  ::unlink(from.c_str());
  return SwapResult::done;
}

}  // namespace tickwell
