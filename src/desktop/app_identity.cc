// The application identity rule; the shell call itself is the platform's.
#include "desktop/app_identity.h"

#include <string>

#include "storage/locations.h"

namespace tickwell {

void set_windows_app_id(Platform platform, const std::function<bool()>& is_packaged_run,
                        WindowsShellCalls* calls) noexcept {
  if (platform != Platform::windows || calls == nullptr) return;
  try {
    if (is_packaged_run()) return;
    const std::string id = APP_ID;
    calls->set_app_user_model_id(std::u16string(id.begin(), id.end()));
  } catch (...) {
    // The identity only groups taskbar buttons; the run goes on without it.
  }
}

void set_windows_app_id() noexcept {
  set_windows_app_id(
      native_platform(), [] { return is_packaged_run(); }, native_windows_shell_calls());
}

}  // namespace tickwell
