// The application identity under which the Windows taskbar groups a
// development run's windows.
#pragma once

#include <functional>

#include "desktop/windows_shell_calls.h"
#include "storage/platform.h"

namespace tickwell {

// The application user model identifier.
inline constexpr const char* APP_ID = "app.tickwell.desktop";

// On Windows in a development run, hands APP_ID to the shell; does nothing
// on other systems, in a packaged run (`is_packaged_run` is only asked on
// Windows) or without `calls`. Never fails: a failing call is ignored.
void set_windows_app_id(Platform platform, const std::function<bool()>& is_packaged_run,
                        WindowsShellCalls* calls) noexcept;
// The same for this process; called first in the application run.
void set_windows_app_id() noexcept;

}  // namespace tickwell
