// macOS keeps no shell recent-documents list that Tickwell feeds.
#include "desktop/recent_documents.h"

namespace tickwell {

RecentDocumentsShell* native_recent_documents_shell() { return nullptr; }

}  // namespace tickwell
