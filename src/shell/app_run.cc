// The application run: server, service, main window, host loop, then stop.
#include "shell/app_run.h"

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "desktop/app_identity.h"
#include "desktop/window_icon.h"
#include "host/web_view_host.h"
#include "server/local_ui_server.h"
#include "service/checklist_api.h"
#include "shell/latest_save.h"
#include "storage/locations.h"

namespace tickwell {

namespace {

constexpr const char* WINDOW_BACKGROUND = "#f3f4f6";
// The window's icon on Linux; assets/make_icon.sh renders it from tickwell.svg.
constexpr const char* WINDOW_ICON_FILE = "tickwell-64.png";

}  // namespace

int run_application(WebViewHost& host, Platform platform,
                    const std::optional<std::filesystem::path>& requested_document,
                    bool start_new_checklist) {
  set_windows_app_id();
  host.set_switches(HostSwitches{});  // no external links, downloads or developer tools

  LocalUiServer server(resource_path({"ui"}));
  server.start();

  ChecklistApi api(settings_path(), requested_document, start_new_checklist);
  const ClientState initial = api.load_state();

  WindowParams params;
  params.app_name = APP_NAME;
  params.title = APP_NAME;
  params.url = server.url();
  params.width = initial.show_shortcuts ? EXPANDED_WIDTH : COMPACT_WIDTH;
  params.height = DEFAULT_HEIGHT;
  params.min_width = MIN_WIDTH;
  params.min_height = MIN_HEIGHT;
  params.background_color = WINDOW_BACKGROUND;
  params.text_select = true;
  params.zoomable = false;
  params.icon_file = resource_path({"assets", WINDOW_ICON_FILE}).string();
  LatestSave latest_save;
  params.bridge = [&api, &latest_save](std::string_view operation,
                                       std::string_view arguments_json) {
    return latest_save.run(operation, [&] { return api.call(operation, arguments_json); });
  };
  params.unsaved_changes = [&latest_save] { return latest_save.failure(); };
  HostWindow& window = host.create_window(params);
  api.bind_window(&window);
  if (platform == Platform::windows) {
    host.on_shown(window, [](HostWindow& shown) { apply_windows_window_icon(shown); });
  }

  LoopOptions options;
  options.debug = false;
  options.private_mode = false;
  options.storage_path = profile_dir().string();
  try {
    host.run(options);
  } catch (...) {
    server.stop();
    throw;
  }
  server.stop();
  return 0;
}

}  // namespace tickwell
