// Setting the window icon through the Windows shell calls.
#include "desktop/window_icon.h"

#include "storage/locations.h"
#include "storage/paths.h"

namespace tickwell {

// Puts the program's icon on its main window through a replaceable set of system calls. The
// two-argument function holds the steps and leaves at the first thing missing, while the
// one-argument function only fills in this process's platform, path, calls and handle list. That
// list is a function-local static, made on first use and shared by later calls, so each successful
// call adds one handle.
std::vector<std::uint64_t>& _loaded_icons() {
  static std::vector<std::uint64_t> icons;
  return icons;
}

void apply_windows_window_icon(HostWindow& window, const WindowIconSystem& system) noexcept {
  if (system.platform != Platform::windows || system.calls == nullptr) return;
  try {
    const std::filesystem::path icon = system.icon_path();
    if (!system.exists(icon)) return;
    const std::optional<std::uint64_t> handle = window.native_handle();
    if (!handle || *handle == 0) return;
    const std::uint64_t image =
        system.calls->load_image(std::filesystem::absolute(icon).u16string(), IMAGE_ICON, 0, 0,
                                 LR_LOADFROMFILE | LR_DEFAULTSIZE);
    if (image == 0) return;
    // One image serves both sizes. The window refers to it without taking ownership, which is why
    // the handle is kept afterwards.
    system.calls->send_message(*handle, WM_SETICON, ICON_SMALL, image);
    system.calls->send_message(*handle, WM_SETICON, ICON_BIG, image);
    if (system.kept_icons != nullptr) system.kept_icons->push_back(image);
  } catch (...) {
    // The window keeps the icon the host gave it; nothing to report.
  }
}

void apply_windows_window_icon(HostWindow& window) noexcept {
  const WindowIconSystem system{
      native_platform(),
      [] {
        return resource_path({"assets", "tickwell.ico"});
      },
      [](const std::filesystem::path& path) { return path_exists(path); },
      native_windows_shell_calls(),
      &_loaded_icons(),
  };
  apply_windows_window_icon(window, system);
}

}  // namespace tickwell
