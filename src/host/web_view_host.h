// The web view host: a native window that shows the page and carries the
// page's calls over the script bridge. One implementation per platform
// (web_view_host_gtk.cc here); tests use a fake.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/host_window.h"

namespace tickwell {

// Process-wide switches, set once before any window exists. All off in
// Tickwell: links that would leave the page stay unopened, downloads are
// refused, and developer tools never open.
struct HostSwitches {
  bool open_external_links = false;
  bool allow_downloads = false;
  bool open_devtools_in_debug = false;
  bool operator==(const HostSwitches&) const = default;
};

// Runs one page operation: `operation` is its name, `arguments_json` the JSON
// text of the array of arguments the page passed. Returns the JSON text of the
// result; throws std::exception whose message the page receives as the
// failure's description. The host calls it on a thread of its own, one call
// at a time in the order the page made them, so that the window draws and
// takes keys while a call writes to disk: whatever else uses the objects it
// uses must not do so while the loop runs. What it asks of the HostWindow is
// done on the window's thread.
using BridgeHandler =
    std::function<std::string(std::string_view operation, std::string_view arguments_json)>;

struct WindowParams {
  std::string title;
  std::string url;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  std::string background_color;  // "#rrggbb"
  bool text_select = true;
  bool zoomable = false;
  BridgeHandler bridge;
  // The names of the operations the page's window.tickwell offers, each
  // carried to `bridge`.
  std::vector<std::string> page_operations = {};
  // A picture file for the window's own icon where the desktop takes it from
  // the window (X11); empty or unreadable: the icon theme's "tickwell".
  std::string icon_file = {};
  // The application's name as the desktop shows it; empty: the toolkit's default.
  std::string app_name = {};
  // Why the page's latest changes are not on disk (the failure of its latest
  // save), or nullopt when they are. Asked as the window closes: with a
  // reason, the window asks whether to close anyway. Empty: never asked.
  std::function<std::optional<std::string>()> unsaved_changes = {};
};

struct LoopOptions {
  bool debug = false;
  bool private_mode = false;  // false: browser storage persists between runs
  std::string storage_path;   // the browser profile folder
};

class WebViewHost {
 public:
  virtual ~WebViewHost() = default;

  virtual void set_switches(const HostSwitches& switches) = 0;

  // Creates the main window (shown when the loop starts). The host owns it;
  // it lives until the host is destroyed. Only the server origin of
  // `params.url` may use the bridge.
  virtual HostWindow& create_window(const WindowParams& params) = 0;

  // Adds a handler called once `window` has been shown (the host's shown event).
  virtual void on_shown(HostWindow& window, std::function<void(HostWindow&)> handler) = 0;

  // Runs `task` on the thread that runs the loop, once the loop is free;
  // callable from any thread, never waits. A task posted after the loop has
  // ended never runs. A host with no loop of its own (a test's) runs it at once.
  virtual void post_to_loop(std::function<void()> task) { task(); }
  // Runs `task` where the bridge handler runs, after the calls handed there
  // already and one at a time with them; callable from any thread, never
  // waits. A host without such a thread (a test's) runs it at once.
  virtual void post_to_calls(std::function<void()> task) { task(); }

  // Shows the window, loads its URL and serves bridge calls, one at a time,
  // until the window has closed; SIGINT and SIGTERM close it as a close would.
  // Throws std::runtime_error when the host cannot start (no display).
  virtual void run(const LoopOptions& options) = 0;
};

// The platform's host; defined once per platform file. It may set
// environment variables that the web engine reads only from there
// (web_engine_switches.h), and setenv is safe only while no other thread
// reads the environment: call it before the program starts any thread.
// main makes it first thing; the GTK host refuses (std::logic_error) when it
// would set a variable after the program has started a thread.
std::unique_ptr<WebViewHost> make_web_view_host();

}  // namespace tickwell
