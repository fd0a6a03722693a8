// The Windows functions behind the application identity and the window
// icon, as an interface of ours, so that the rules around them can be
// checked on any system with a fake.
#pragma once

#include <cstdint>
#include <string>

namespace tickwell {

class WindowsShellCalls {
 public:
  virtual ~WindowsShellCalls() = default;
  // shell32's SetCurrentProcessExplicitAppUserModelID. May throw (the
  // function or its library missing); callers absorb it.
  virtual void set_app_user_model_id(const std::u16string& app_id) = 0;
  // user32's LoadImageW without a module instance; returns the handle as an
  // integer, 0 for a null handle. May throw.
  virtual std::uint64_t load_image(const std::u16string& name, unsigned type, int width, int height,
                                   unsigned flags) = 0;
  // user32's SendMessageW; its result is not needed. May throw.
  virtual void send_message(std::uint64_t window, unsigned message, std::uint64_t wparam,
                            std::uint64_t lparam) = 0;
};

// The system's own, living for the whole process; nullptr on every system
// but Windows.
WindowsShellCalls* native_windows_shell_calls();

}  // namespace tickwell
