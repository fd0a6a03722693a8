// Announcing an opened checklist to the system's recent-documents list. Only
// the Windows shell keeps such a list; elsewhere there is nothing to tell.
#pragma once

#include <filesystem>
#include <string>

#include "storage/platform.h"

namespace tickwell {

// The shell's recent-documents function: SHAddToRecentDocs with SHARD_PATHW.
class RecentDocumentsShell {
 public:
  virtual ~RecentDocumentsShell() = default;
  // Adds `path` (UTF-16) to the shell's list. May throw; callers absorb it.
  virtual void add_path(const std::u16string& path) = 0;
};

// The native shell, living for the whole process; nullptr where the system
// keeps no recent-documents list of this kind (every system but Windows).
RecentDocumentsShell* native_recent_documents_shell();

// On Windows, hands the text of `path`, in the form the caller holds it, to
// `shell` as UTF-16. Does nothing on other platforms or when `shell` is null.
// Never fails: whatever goes wrong in the shell is ignored.
void announce_recent_document(Platform platform, const std::filesystem::path& path,
                              RecentDocumentsShell* shell) noexcept;

}  // namespace tickwell
