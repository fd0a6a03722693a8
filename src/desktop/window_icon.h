// Tickwell's icon on the main window on Windows, where the web view host
// would otherwise show its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "desktop/windows_shell_calls.h"
#include "ports/host_window.h"
#include "storage/platform.h"

namespace tickwell {

// Windows values of the icon calls. <windows.h> defines macros of these
// names, so this header is never included together with it.
inline constexpr unsigned WM_SETICON = 0x0080;
inline constexpr std::uint64_t ICON_SMALL = 0;
inline constexpr std::uint64_t ICON_BIG = 1;
inline constexpr unsigned IMAGE_ICON = 1;
inline constexpr unsigned LR_LOADFROMFILE = 0x0010;
inline constexpr unsigned LR_DEFAULTSIZE = 0x0040;

// The icon handles set on the window, appended to and never released, so
// that the window's icon stays valid for the whole run.
std::vector<std::uint64_t>& _loaded_icons();

struct WindowIconSystem {
  Platform platform = Platform::other;
  std::function<std::filesystem::path()> icon_path;  // assets/tickwell.ico
  std::function<bool(const std::filesystem::path&)> exists;
  WindowsShellCalls* calls = nullptr;
  std::vector<std::uint64_t>* kept_icons = nullptr;
};

// On Windows, when the icon file exists and the window has a native handle:
// loads the icon from the file at the system's default size and sets it as
// the window's small and then its big icon, keeping the handle. Does nothing
// elsewhere; any failure ends the operation silently, leaving what was
// already sent in effect.
void apply_windows_window_icon(HostWindow& window, const WindowIconSystem& system) noexcept;
// The same with this process's system, icon and kept handles; the handler of
// the main window's shown event.
void apply_windows_window_icon(HostWindow& window) noexcept;

}  // namespace tickwell
