// The dialog's system calls on Windows: user32's MessageBoxW, looked up at
// run time so that a system without it falls back to standard error.
#include <windows.h>

#include <cstdio>
#include <string>

#include "desktop/windows_library_win.h"
#include "shell/error_dialog.h"

namespace tickwell {
namespace {

std::wstring wide_text(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

using MessageBoxFunction = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);

class WindowsDialogSystem final : public DialogSystem {
 public:
  bool message_box(std::string_view text, std::string_view caption, unsigned style) override {
    auto show = windows_library_function<MessageBoxFunction>(L"user32.dll", "MessageBoxW");
    if (show == nullptr) return false;
    show(nullptr, wide_text(text).c_str(), wide_text(caption).c_str(), style);
    return true;
  }

  std::optional<int> run_command(const std::vector<std::string>&) override { return std::nullopt; }

  void write_error(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
};

}  // namespace

DialogSystem& native_dialog_system() {
  static WindowsDialogSystem system;
  return system;
}

}  // namespace tickwell
