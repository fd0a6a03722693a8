// Linux: renameat2 with RENAME_EXCHANGE and RENAME_NOREPLACE.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "storage/file_swap.h"

namespace tickwell {

namespace {

// Performs both renames through a single renameat2 call whose flag picks the behaviour, and turns
// errno into a SwapResult. Swapping returns that result as it is. The rename that must not replace
// goes on to a hard link when the flag is unsupported.
SwapResult rename_with(const std::filesystem::path& from, const std::filesystem::path& to,
                       unsigned flags) noexcept {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) == 0) {
    return SwapResult::done;
  }
  switch (errno) {
    case ENOENT:
      return SwapResult::missing;
    case EEXIST:
      return SwapResult::exists;
    // EINVAL is also what a file system without support for the flag answers.
    case EINVAL:
    case ENOSYS:
    case EOPNOTSUPP:
      return SwapResult::unsupported;
    default:
      return SwapResult::failed;
  }
}

}  // namespace

SwapResult swap_files(const std::filesystem::path& a, const std::filesystem::path& b) noexcept {
  return rename_with(a, b, RENAME_EXCHANGE);
}

SwapResult rename_without_replacing(const std::filesystem::path& from,
                                    const std::filesystem::path& to) noexcept {
  const SwapResult result = rename_with(from, to, RENAME_NOREPLACE);
  // Success and real failures are final; only missing support leads to the link. The new name is
  // made before the old one goes, so the file is never without a name.
  if (result != SwapResult::unsupported) return result;
  // A file system without RENAME_NOREPLACE still refuses to link over a name.
  if (::link(from.c_str(), to.c_str()) != 0) {
    return errno == EEXIST ? SwapResult::exists : SwapResult::failed;
  }
  ::unlink(from.c_str());
  return SwapResult::done;
}

}  // namespace tickwell
