// The application run: server, service, main window, host loop, then stop.
#include "shell/app_run.h"

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "desktop/app_identity.h"
#include "desktop/file_watch.h"
#include "desktop/notifications.h"
#include "desktop/window_icon.h"
#include "host/bridge_script.h"
#include "host/web_view_host.h"
#include "records/clock.h"
#include "server/local_ui_server.h"
#include "service/checklist_api.h"
#include "service/page_operations.h"
#include "shell/latest_save.h"
#include "shell/outside_changes.h"
#include "shell/process_memory.h"
#include "shell/reminder_watch.h"
#include "storage/locations.h"

namespace tickwell {

namespace {

constexpr const char* WINDOW_BACKGROUND = "#f3f4f6";
// The window's icon on Linux; assets/make_icon.sh renders it from tickwell.svg.
constexpr const char* WINDOW_ICON_FILE = "tickwell-64.png";
// Freed memory the allocator may keep after a bridge call: more goes back.
constexpr std::size_t FREED_TO_RETURN = 4 << 20;

// The answer to hand the page for `answer`: itself, or for a large one the
// address where `server` holds it for the page to fetch (bridge_script.h).
std::string hand_over(std::string answer, LocalUiServer& server) {
  if (answer.size() < ANSWER_BY_ADDRESS_FROM) return answer;
  return ANSWER_ADDRESS_MARK + server.park_answer(std::move(answer));
}

}  // namespace

int run_application(WebViewHost& host, Platform platform,
                    const std::optional<std::filesystem::path>& requested_document,
                    bool start_new_checklist) {
  set_windows_app_id();
  host.set_switches(HostSwitches{});  // no external links, downloads or developer tools

  LocalUiServer server(resource_path({"ui"}));
  // A large answer leaves many freed pages behind it (its text, and what
  // the service freed making it).
  server.after_answer([] { return_freed_memory(); });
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
  params.icon_file = path_text(resource_path({"assets", WINDOW_ICON_FILE}));
  params.page_operations = page_operation_names();
  LatestSave latest_save;
  // Changes other programs make to the open checklist reach the page; the
  // watch follows the checklist through every operation that switches it.
  OutsideChanges outside_changes(
      api, watch_file, [&host](std::function<void()> task) { host.post_to_loop(std::move(task)); },
      [&host](std::function<void()> task) { host.post_to_calls(std::move(task)); });
  params.bridge = [&api, &latest_save, &outside_changes, &server](std::string_view operation,
                                                                  std::string_view arguments_json) {
    struct FollowAfter {
      OutsideChanges& changes;
      ~FollowAfter() { changes.follow(); }
    } follow_after{outside_changes};
    std::string answer =
        latest_save.run(operation, [&] { return api.call(operation, arguments_json); });
    // A save of a large checklist frees the text of its file (26 MB at
    // 100,000 tasks); a small call leaves the allocator as it is.
    return_freed_memory(FREED_TO_RETURN);
    return hand_over(std::move(answer), server);
  };
  params.unsaved_changes = [&latest_save] { return latest_save.failure(); };
  HostWindow& window = host.create_window(params);
  api.bind_window(&window);
  outside_changes.bind_window(&window);
  outside_changes.follow();
  // What reading the checklist freed goes back while the page loads.
  host.post_to_calls([] { return_freed_memory(FREED_TO_RETURN); });
  if (platform == Platform::windows) {
    host.on_shown(window, [](HostWindow& shown) { apply_windows_window_icon(shown); });
  }

  // Reminders of tasks due at a time: a notification activated brings the
  // window forward at its task.
  const std::unique_ptr<DesktopNotifier> notifier =
      make_desktop_notifier(APP_NAME, [&window](const std::string& target) {
        std::string path;
        std::string id;
        if (!ReminderWatch::split_target(target, path, id)) return;
        window.present();
        Json message = Json::object();
        message["reveal"] = {{"path", path}, {"id", id}};
        window.send_to_page(message.dump(-1, ' ', true, Json::error_handler_t::replace));
      });
  ReminderWatch reminders(
      {[&api] { return api.list_dated_tasks(); }, [] { return now_ms(); },
       settings_path().parent_path() / "reminders.json",
       [&host](std::function<void()> task) { host.post_to_calls(std::move(task)); },
       [&host](std::function<void()> task) { host.post_to_loop(std::move(task)); },
       notifier.get()});
  reminders.start();

  LoopOptions options;
  options.debug = false;
  options.private_mode = false;
  options.storage_path = path_text(profile_dir());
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
