// The Windows shell's recent-documents list, reached through shell32's
// SHAddToRecentDocs, looked up at run time so that a system without it only
// loses the announcement.
#include <windows.h>

#include "desktop/recent_documents.h"
#include "desktop/windows_library_win.h"

namespace tickwell {
namespace {

// SHAddToRecentDocs(UINT flags, LPCVOID pv); SHARD_PATHW (3): pv is a
// null-terminated UTF-16 path.
using AddToRecentDocs = void(WINAPI*)(UINT, LPCVOID);
constexpr UINT SHARD_PATH_WIDE = 3;

class Shell32RecentDocuments final : public RecentDocumentsShell {
 public:
  Shell32RecentDocuments()
      : add_(windows_library_function<AddToRecentDocs>(L"shell32.dll", "SHAddToRecentDocs")) {}

  void add_path(const std::u16string& path) override {
    if (add_ == nullptr) return;
    const std::wstring wide(path.begin(), path.end());
    add_(SHARD_PATH_WIDE, wide.c_str());
  }

 private:
  AddToRecentDocs add_ = nullptr;
};

}  // namespace

RecentDocumentsShell* native_recent_documents_shell() {
  static Shell32RecentDocuments shell;
  return &shell;
}

}  // namespace tickwell
