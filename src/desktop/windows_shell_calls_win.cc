// The Windows shell functions for the application identity and the window
// icon, looked up at run time so that a missing one only costs the feature.
#include <windows.h>

#include <stdexcept>

#include "desktop/windows_library_win.h"
#include "desktop/windows_shell_calls.h"

namespace tickwell {
namespace {

using SetAppIdFunction = HRESULT(WINAPI*)(PCWSTR);
using LoadImageFunction = HANDLE(WINAPI*)(HINSTANCE, LPCWSTR, UINT, int, int, UINT);
using SendMessageFunction = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);

// Resolves three shell functions once, in the constructor, and keeps their pointers for later
// calls. A failed lookup is stored as null and reported only when that method is called, so one
// missing function leaves the other two usable. The libraries are never unloaded by the lookup,
// which keeps the pointers valid.
class NativeWindowsShellCalls final : public WindowsShellCalls {
 public:
  NativeWindowsShellCalls()
      : set_app_id_(windows_library_function<SetAppIdFunction>(
            L"shell32.dll", "SetCurrentProcessExplicitAppUserModelID")),
        load_image_(windows_library_function<LoadImageFunction>(L"user32.dll", "LoadImageW")),
        send_message_(
            windows_library_function<SendMessageFunction>(L"user32.dll", "SendMessageW")) {}

  void set_app_user_model_id(const std::u16string& app_id) override {
    if (set_app_id_ == nullptr)
      throw std::runtime_error("SetCurrentProcessExplicitAppUserModelID is missing");
    // Copies unit by unit: char16_t and wchar_t are both 16 bits on Windows, so surrogate pairs
    // come through unchanged.
    const std::wstring wide(app_id.begin(), app_id.end());
    set_app_id_(wide.c_str());
  }

  std::uint64_t load_image(const std::u16string& name, unsigned type, int width, int height,
                           unsigned flags) override {
    if (load_image_ == nullptr) throw std::runtime_error("LoadImageW is missing");
    const std::wstring wide(name.begin(), name.end());
    HANDLE image = load_image_(nullptr, wide.c_str(), type, width, height, flags);
    // A null handle becomes 0, which the icon code tests for before it sends anything.
    return reinterpret_cast<std::uint64_t>(image);
  }

  void send_message(std::uint64_t window, unsigned message, std::uint64_t wparam,
                    std::uint64_t lparam) override {
    if (send_message_ == nullptr) throw std::runtime_error("SendMessageW is missing");
    send_message_(reinterpret_cast<HWND>(window), message, static_cast<WPARAM>(wparam),
                  static_cast<LPARAM>(lparam));
  }

 private:
  SetAppIdFunction set_app_id_;
  LoadImageFunction load_image_;
  SendMessageFunction send_message_;
};

}  // namespace

// The static is built on the first call, so the lookups run once and not at program start. The
// caller gets a borrowed pointer and must not delete it.
WindowsShellCalls* native_windows_shell_calls() {
  static NativeWindowsShellCalls calls;
  return &calls;
}

}  // namespace tickwell
