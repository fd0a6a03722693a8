// The main window as the checklist service and the desktop code see it: its
// size, a resize, its native handle, notices to the page and the file
// chooser. Each platform's web view host (src/host) implements it.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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

  // Hands the page a message it did not ask for (window.tickwellNotice, see
  // bridge.js), as the JSON text of an object. A window without a page, or
  // one showing another page, drops it.
  virtual void send_to_page(std::string_view /*message_json*/) {}

  // Brings the window to the front and gives it the keyboard, as far as the
  // desktop lets a program do that. Called from any thread.
  virtual void present() {}

  // What the system's file chooser offers when asked for a file to open.
  struct FileChoice {
    std::string title;
    std::string filter_name;  // e.g. "Checklists"
    std::string pattern;      // e.g. "*.tkwl"
  };
  // Lets the user pick an existing file with the system's file chooser, modal
  // to this window. Returns the chosen file's path, nullopt when the user
  // cancels. Throws std::runtime_error when no chooser can be shown.
  virtual std::optional<std::string> choose_file_to_open(const FileChoice&) {
    throw std::runtime_error("this window cannot show a file chooser");
  }
};

}  // namespace tickwell
