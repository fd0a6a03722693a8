// Notifications through org.freedesktop.Notifications on the session bus,
// with GDBus: Notify to show one, ActionInvoked to hear it activated.
#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>

#include "desktop/notifications.h"

namespace tickwell {

namespace {

constexpr const char* SERVICE = "org.freedesktop.Notifications";
constexpr const char* OBJECT = "/org/freedesktop/Notifications";
constexpr const char* INTERFACE = "org.freedesktop.Notifications";
constexpr int CALL_TIMEOUT_MS = 5000;

class BusNotifier : public DesktopNotifier {
 public:
  BusNotifier(std::string app_name, std::function<void(const std::string&)> on_activated)
      : app_name_(std::move(app_name)), on_activated_(std::move(on_activated)) {
    const std::optional<std::string> address =
        session_bus_address([](const char* name) { return std::getenv(name); },
                            [](const std::string& path) {
                              // Only a socket counts; an ordinary file or folder named "bus" is
                              // passed over.
                              struct stat info {};
                              return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
                            });
    if (!address) return;
    // Opens a connection of the notifier's own and blocks until it is made. MESSAGE_BUS_CONNECTION
    // has GDBus introduce itself to the bus daemon, which a connection must do before it can send
    // calls there.
    bus_ = g_dbus_connection_new_for_address_sync(
        address->c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (bus_ == nullptr) return;  // no bus: notifications are not shown
    // No sender is given, so the signal is taken from whoever emits it on this object path;
    // action_invoked therefore checks the type and the id. It gets a bare `this`, which is why the
    // destructor unsubscribes.
    subscription_ = g_dbus_connection_signal_subscribe(bus_, nullptr, INTERFACE, "ActionInvoked",
                                                       OBJECT, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                       &BusNotifier::action_invoked, this, nullptr);
  }

  ~BusNotifier() override {
    // Calls still under way end later, in the main loop, when this object is gone. Cancelling
    // makes them arrive in notified as G_IO_ERROR_CANCELLED, the path that leaves `self` alone.
    // The cancellable exists without a bus too, so it is released before the early return.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    if (bus_ == nullptr) return;
    g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_object_unref(bus_);
  }

  void show(const DesktopNotice& notice, std::function<void(bool)> done) override {
    if (bus_ == nullptr) {
      if (done) done(false);
      return;
    }
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // Actions come in pairs of key and label. "default" is the key a service sends back when the
    // notification itself is clicked.
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", "Open");
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("tickwell"));
    // Holds its own copy of the target, because `notice` need not outlive this call while the
    // reply comes later. notified takes ownership and frees it.
    auto* pending = new Pending{this, notice.target, std::move(done)};
    // 0 replaces no earlier notification, the empty string names no icon, and -1 leaves the
    // display time to the service. g_variant_new consumes both builders, so they need no clearing.
    // Since "(u)" is the required reply type, any other reply arrives as an error and notified can
    // unpack without checking.
    g_dbus_connection_call(
        bus_, SERVICE, OBJECT, INTERFACE, "Notify",
        g_variant_new("(susssasa{sv}i)", app_name_.c_str(), 0u, "", notice.title.c_str(),
                      notice.body.c_str(), &actions, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, cancellable_,
        &BusNotifier::notified, pending);
  }

 private:
  struct Pending {
    BusNotifier* self;
    std::string target;
    std::function<void(bool)> done;
  };

  static void notified(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply == nullptr) {
      // No notification service, or the notifier went: nothing is shown.
      const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
      g_error_free(error);
      // After a cancel neither `self` nor `done` is touched, as what they refer to may no longer
      // exist. Any other error, such as a missing service or a timeout, is answered with false.
      if (!cancelled && pending->done) pending->done(false);
      return;
    }
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    // The target is stored before `done` runs, so the id is already known if the notification is
    // activated afterwards.
    pending->self->targets_[id] = pending->target;
    if (pending->done) pending->done(true);
  }

  static void action_invoked(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar*, GVariant* parameters, gpointer data) {
    auto* self = static_cast<BusNotifier*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
    guint32 id = 0;
    const gchar* action = nullptr;
    // "&s" borrows the string from `parameters`, so it is not freed here.
    g_variant_get(parameters, "(u&s)", &id, &action);
    const auto found = self->targets_.find(id);
    if (found == self->targets_.end()) return;  // another program's notification
    // Copied first, because erasing the entry destroys the string. The entry goes before the
    // callback runs, so a second signal with the same id finds nothing and reports nothing.
    const std::string target = found->second;
    self->targets_.erase(found);
    if (self->on_activated_) self->on_activated_(target);
  }

  std::string app_name_;
  std::function<void(const std::string&)> on_activated_;
  GDBusConnection* bus_ = nullptr;
  // Shared by all Notify calls, so one cancel in the destructor ends every call still open.
  GCancellable* cancellable_ = g_cancellable_new();
  guint subscription_ = 0;
  std::map<guint32, std::string> targets_;  // the notifications shown, by the service's id
};

}  // namespace

std::unique_ptr<DesktopNotifier> make_desktop_notifier(
    std::string app_name, std::function<void(const std::string&)> on_activated) {
  return std::make_unique<BusNotifier>(std::move(app_name), std::move(on_activated));
}

}  // namespace tickwell
