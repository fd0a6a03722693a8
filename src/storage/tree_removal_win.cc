// Removal of folder trees on Windows. A link or junction (a reparse point)
// is removed as itself, never entered, so the removal stays inside the tree.
// A file marked read-only is removed like any other, as on the other systems.
#include <windows.h>

#include <algorithm>

#include "storage/paths.h"
#include "storage/tree_removal.h"

namespace tickwell {

namespace {

namespace fs = std::filesystem;

// The entry names of a folder, "." and ".." left out; none when it cannot be listed.
std::vector<std::wstring> list_entries(const fs::path& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const std::wstring pattern = (folder / L"*").wstring();
  HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.emplace_back(name);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

void remove_entry(const fs::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::DeleteFileW(path.c_str());
    return;
  }
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    for (const std::wstring& child : list_entries(path)) remove_entry(path / child);
  }
  // A folder link goes as a folder, its target untouched.
  ::RemoveDirectoryW(path.c_str());
}

}  // namespace

void remove_folder_entries_except(const fs::path& folder, const std::vector<std::string>& keep) {
  for (const std::wstring& name : list_entries(folder)) {
    const fs::path entry = folder / name;
    const std::string text = path_text(entry.filename());
    // Names are told apart as the system does: without regard to letter case.
    const bool kept = std::any_of(keep.begin(), keep.end(), [&](const std::string& k) {
      return paths_equal(PathStyle::windows, k, text);
    });
    if (!kept) remove_entry(entry);
  }
}

}  // namespace tickwell
