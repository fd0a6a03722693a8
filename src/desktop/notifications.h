// Desktop notifications: shown through the desktop's notification service
// (on Linux org.freedesktop.Notifications on the session bus), each naming
// a target that comes back when the user activates it. Where no service runs
// nothing is shown and nothing fails. One implementation file per platform.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tickwell {

struct DesktopNotice {
  std::string title;
  std::string body;
  std::string target;  // handed back when the notification is activated
};

class DesktopNotifier {
 public:
  virtual ~DesktopNotifier() = default;
  // Shows `notice`; `done` (may be empty) hears later, on the thread that
  // made the notifier, whether the service took it. Call it on that thread.
  virtual void show(const DesktopNotice& notice, std::function<void(bool shown)> done = {}) = 0;
};

// The session bus address to use, from the environment as `get_env` gives
// it ($DBUS_SESSION_BUS_ADDRESS, else the socket "bus" in
// $XDG_RUNTIME_DIR when `exists` says it is there); nullopt without one, so
// that no bus is ever started for a notification.
std::optional<std::string> session_bus_address(
    const std::function<const char*(const char*)>& get_env,
    const std::function<bool(const std::string&)>& exists);

// The notifier of this platform, made on the thread whose main loop runs
// (GLib's default context on Linux): `on_activated` hears a notice's target
// there when the user activates it. Never fails: without a notification
// service the notifier shows nothing.
std::unique_ptr<DesktopNotifier> make_desktop_notifier(
    std::string app_name, std::function<void(const std::string& target)> on_activated);

}  // namespace tickwell
