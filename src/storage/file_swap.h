// The two renames a guarded replace needs from the system: swapping two
// names atomically, and a rename that never replaces what stands at the
// target. One implementation file per platform.
#pragma once

#include <filesystem>

namespace tickwell {

enum class SwapResult {
  done,
  missing,      // one of the two names has nothing there (errno ENOENT)
  exists,       // (rename_without_replacing) something stands at the target
  unsupported,  // the system or the file system cannot do it; the caller falls back
  failed,       // another failure; errno says which
};

// Exchanges what `a` and `b` name, in one step no other process can come between.
SwapResult swap_files(const std::filesystem::path& a, const std::filesystem::path& b) noexcept;
// Renames `from` to `to` when nothing stands at `to`, in one step.
SwapResult rename_without_replacing(const std::filesystem::path& from,
                                    const std::filesystem::path& to) noexcept;

}  // namespace tickwell
