// The Recycle Bin through shell32's SHFileOperationW, looked up at run time.
// FOF_ALLOWUNDO sends the file to the Recycle Bin; where a drive has none,
// FOF_WANTNUKEWARNING makes the shell ask before deleting it for good, and a
// refusal fails the move.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <stdexcept>
#include <string>

#include "desktop/trash.h"
#include "desktop/windows_library_win.h"

namespace tickwell {
namespace {

using FileOperationFunction = int(WINAPI*)(LPSHFILEOPSTRUCTW);

std::string utf8(const std::wstring& wide) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), out.data(), size,
                        nullptr, nullptr);
  return out;
}

}  // namespace

void move_to_trash(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  const std::wstring wide = ec ? path.wstring() : absolute.wstring();
  const std::string failed = "cannot move " + utf8(wide) + " to the Recycle Bin: ";
  static const auto operate =
      windows_library_function<FileOperationFunction>(L"shell32.dll", "SHFileOperationW");
  if (operate == nullptr) throw std::runtime_error(failed + "SHFileOperationW is missing");

  // The list of names ends with an empty one: the text ends in two nulls.
  std::wstring from = wide;
  from.push_back(L'\0');
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  operation.fFlags =
      FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT | FOF_WANTNUKEWARNING;
  const int result = operate(&operation);
  if (result != 0) throw std::runtime_error(failed + "error " + std::to_string(result));
  if (operation.fAnyOperationsAborted) throw std::runtime_error(failed + "the move was cancelled");
}

// Listing and restoring go through the desktop's own trash window here:
// the program lists nothing and restores nothing.
std::vector<TrashedFile> list_trash() { return {}; }

void restore_from_trash(const TrashedFile& file) {
  throw std::runtime_error("cannot restore " + file.id +
                           " from the trash: restore it from the desktop's trash");
}

}  // namespace tickwell
