// The session bus address, as a plain function of the environment.
#include "desktop/notifications.h"

namespace tickwell {

std::optional<std::string> session_bus_address(
    const std::function<const char*(const char*)>& get_env,
    const std::function<bool(const std::string&)>& exists) {
  const char* address = get_env("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return std::string(address);
  const char* runtime = get_env("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return std::nullopt;
  const std::string socket = std::string(runtime) + "/bus";
  if (!exists(socket)) return std::nullopt;
  return "unix:path=" + socket;
}

}  // namespace tickwell
