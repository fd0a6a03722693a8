// Notifications against a fake notification service on a private session
// bus (the test runs under dbus-run-session), and without any bus at all.
#include "desktop/notifications.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "storage/test_support.h"

namespace tickwell {
namespace {

// The signature BusNotifier calls, (susssasa{sv}i) with a (u) reply, spelled out one argument at a
// time. GDBus checks incoming calls against it, so the two must change together.
constexpr const char* FAKE_XML =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/>"
    "<arg type='i' direction='in'/><arg type='u' direction='out'/></method>"
    "<signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>"
    "</interface></node>";

// Runs GLib's main loop until `done` holds, at most 20 s.
template <typename Done>
bool run_until(Done done) {
  const gint64 end = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
  // A tick wakes the loop, so that the time limit holds when nothing comes.
  const GSourceFunc wake = [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; };
  // g_main_context_iteration blocks until some source is ready. The tick makes one ready every 50
  // ms, so the loop gets to look at the clock.
  const guint tick = g_timeout_add(50, wake, nullptr);
  while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
  // Asked once more after the loop, so a condition met by the very last iteration still counts.
  return done();
}

// A notification service of the test's own: records each Notify and
// answers with ids from 41 up.
class FakeNotificationService {
 public:
  struct Shown {
    std::string app, title, body;
    std::vector<std::string> actions;
    guint32 id;
  };

  // With `own_name` false it only connects: it registers no object and ready() stays false.
  explicit FakeNotificationService(bool own_name) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    bus_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!bus_ || !own_name) return;
    info_ = g_dbus_node_info_new_for_xml(FAKE_XML, nullptr);
    static const GDBusInterfaceVTable vtable{&FakeNotificationService::call, nullptr, nullptr, {}};
    // The object is registered before the name is requested, so a call sent as soon as the name
    // has an owner finds it in place.
    g_dbus_connection_register_object(bus_, "/org/freedesktop/Notifications", info_->interfaces[0],
                                      &vtable, this, nullptr, nullptr);
    owner_ = g_bus_own_name_on_connection(
        bus_, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer self) {
          static_cast<FakeNotificationService*>(self)->owned_ = true;
        },
        nullptr, this, nullptr);
    // The name is granted asynchronously, through the main loop. Without this wait a test could
    // send Notify before anyone owns the name.
    run_until([&] { return owned_; });
  }
  ~FakeNotificationService() {
    // Giving the name up lets a later test in the same process find the bus without a service.
    if (owner_) g_bus_unown_name(owner_);
    if (info_) g_dbus_node_info_unref(info_);
    if (bus_) g_object_unref(bus_);
  }

  bool ready() const { return owned_; }

  void activate(guint32 id) {
    // No destination is given, so the bus passes the signal to every subscriber, among them the
    // notifier on its separate connection. The flush sends it out before activate returns; it is
    // received only once the main loop runs.
    g_dbus_connection_emit_signal(bus_, nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", "ActionInvoked",
                                  g_variant_new("(us)", id, "default"), nullptr);
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  }

  std::vector<Shown> shown;

 private:
  static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                   GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakeNotificationService*>(data);
    const gchar *app, *icon, *title, *body;
    guint32 replaces;
    GVariantIter* actions;
    GVariant* hints;
    gint32 timeout;
    // "&s" strings are borrowed from `parameters`, while "as" yields a new iterator and "@a{sv}" a
    // new reference, both released below. `Shown` copies the strings, so it can outlive the call.
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &title, &body,
                  &actions, &hints, &timeout);
    // The id follows from the number recorded so far: the first notice gets 41, the second 42.
    Shown s{app, title, body, {}, static_cast<guint32>(41 + self->shown.size())};
    const gchar* action;
    while (g_variant_iter_next(actions, "&s", &action)) s.actions.emplace_back(action);
    g_variant_iter_free(actions);
    g_variant_unref(hints);
    self->shown.push_back(s);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", s.id));
  }

  GDBusConnection* bus_ = nullptr;
  GDBusNodeInfo* info_ = nullptr;
  guint owner_ = 0;
  bool owned_ = false;
};

bool have_bus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address != nullptr && *address != '\0';
}

TEST(Notifications, ShownThroughTheServiceAndActivatedBackToTheirTarget) {
  if (!have_bus()) GTEST_SKIP() << "needs a session bus (run under dbus-run-session)";
  // Service and notifier share this thread and its default main context, so nothing is received or
  // answered until run_until turns the loop.
  FakeNotificationService service(true);
  ASSERT_TRUE(service.ready());
  std::vector<std::string> activated;
  auto notifier =
      make_desktop_notifier("Tickwell", [&](const std::string& t) { activated.push_back(t); });
  int answers = 0;
  bool delivered = false;
  notifier->show({"Call the bank", "Work · 09:30", "/c/Work.tkwl\nid-1"}, [&](bool shown) {
    delivered = shown;
    ++answers;
  });
  notifier->show({"Pack", "Trip · 10:00", "/c/Trip.tkwl\nid-2"}, [&](bool) { ++answers; });
  // The notifier learns an id only from the reply. Both replies must be in before an activation
  // can be matched to its target.
  ASSERT_TRUE(run_until([&] { return answers == 2; }));
  EXPECT_TRUE(delivered);
  ASSERT_EQ(2u, service.shown.size());
  EXPECT_EQ("Tickwell", service.shown[0].app);
  EXPECT_EQ("Call the bank", service.shown[0].title);
  EXPECT_EQ("Work · 09:30", service.shown[0].body);
  EXPECT_EQ((std::vector<std::string>{"default", "Open"}), service.shown[0].actions);

  // Activates the second notice, id 42, so a notifier that always returned the first target would
  // fail.
  service.activate(service.shown[1].id);
  ASSERT_TRUE(run_until([&] { return !activated.empty(); }));
  EXPECT_EQ((std::vector<std::string>{"/c/Trip.tkwl\nid-2"}), activated);
  // Another program's notification activated is none of ours.
  service.activate(7);
  // Signals from one sender arrive in order, so 7 has been handled by the time 41 is. If 7 had
  // reported anything, activated[1] would not be the first notice's target.
  service.activate(service.shown[0].id);
  ASSERT_TRUE(run_until([&] { return activated.size() == 2; }));
  EXPECT_EQ("/c/Work.tkwl\nid-1", activated[1]);
}

TEST(Notifications, NoServiceOnTheBusShowsNothingAndFailsNothing) {
  if (!have_bus()) GTEST_SKIP() << "needs a session bus (run under dbus-run-session)";
  auto notifier = make_desktop_notifier("Tickwell", [](const std::string&) {});
  // Optional, so that "not answered yet" stays distinct from an answer of false.
  std::optional<bool> shown;
  notifier->show({"Call", "", "x"}, [&](bool s) { shown = s; });
  // Here a bus exists, so Notify is really sent and its error comes back through the main loop;
  // the answer cannot be there when show returns.
  ASSERT_TRUE(run_until([&] { return shown.has_value(); }));
  EXPECT_FALSE(*shown);
}

TEST(Notifications, NoBusAtAllShowsNothingAtOnce) {
  // An empty folder holds no "bus" socket, so the fallback through XDG_RUNTIME_DIR finds nothing
  // either. The environment has to be set before the notifier is made, because its constructor
  // reads it.
  const testing::TempDir runtime;
  const testing::ScopedEnv no_address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  const testing::ScopedEnv empty_runtime("XDG_RUNTIME_DIR", path_text(runtime.path()));
  auto notifier = make_desktop_notifier("Tickwell", [](const std::string&) {});
  std::optional<bool> shown;
  notifier->show({"Call", "", "x"}, [&](bool s) { shown = s; });
  // Checked without running the main loop: with no connection, show calls `done` before it
  // returns.
  ASSERT_TRUE(shown.has_value());
  EXPECT_FALSE(*shown);
}

TEST(SessionBusAddress, FromTheEnvironmentNeverStartingABus) {
  // A null `address` or `runtime` stands for an unset variable, and `socket` is what the `exists`
  // check answers.
  struct Case {
    const char* address;
    const char* runtime;
    bool socket;
    std::optional<std::string> want;
  };
  // In turn: a given address wins over the runtime folder; without one the path is built from the
  // folder; an empty address counts as unset, and with no socket there is no result; with neither
  // variable the answer is nullopt although `socket` is true.
  const Case cases[] = {
      {"unix:path=/tmp/b", "/run/user/1", true, "unix:path=/tmp/b"},
      {nullptr, "/run/user/1", true, "unix:path=/run/user/1/bus"},
      {"", "/run/user/1", false, std::nullopt},
      {nullptr, nullptr, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address ? c.address : "(none)");
    const auto got = session_bus_address(
        [&](const char* name) {
          return std::string(name) == "DBUS_SESSION_BUS_ADDRESS" ? c.address : c.runtime;
        },
        [&](const std::string& path) {
          // Holds only for the exact path expected, so a wrongly built one gives nullopt.
          // `runtime` is null only in the last case, which returns before `exists` is asked.
          return c.socket && path == std::string(c.runtime) + "/bus";
        });
    EXPECT_EQ(c.want, got);
  }
}

}  // namespace
}  // namespace tickwell
