// The platform rule for announcing recent documents; the shell itself is
// found in the platform's own file.
#include "desktop/recent_documents.h"

namespace tickwell {

void announce_recent_document(Platform platform, const std::filesystem::path& path,
                              RecentDocumentsShell* shell) noexcept {
  if (platform != Platform::windows || shell == nullptr) return;
  try {
    shell->add_path(path.u16string());
  } catch (...) {
    // The announcement is a courtesy to the shell: a failure there must never
    // stop the save or load that asked for it.
  }
}

}  // namespace tickwell
