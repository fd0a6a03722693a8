// The main window as the checklist service sees it: its size, and a resize.
#pragma once

#include <cstdint>
#include <optional>

namespace tickwell {

class HostWindow {
 public:
  virtual ~HostWindow() = default;
  // The current size in the host's window units; nullopt when it cannot be read.
  virtual std::optional<double> width() = 0;
  virtual std::optional<double> height() = 0;
  // Throws std::runtime_error when the window cannot be resized.
  virtual void resize(int width, int height) = 0;
  // The native window handle (HWND on Windows); nullopt where there is none.
  virtual std::optional<std::uint64_t> native_handle() { return std::nullopt; }
};

}  // namespace tickwell
