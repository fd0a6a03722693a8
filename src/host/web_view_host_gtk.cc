// The web view host on Linux and other desktop systems: a GTK 3 window with a
// WebKitGTK web view, the script bridge, and the loop until the window closes.
#include <X11/Xlib.h>
#include <dirent.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <clocale>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "host/bridge_messages.h"
#include "host/bridge_script.h"
#include "host/close_handshake.h"
#include "host/crash_reload.h"
#include "host/host_messages.h"
#include "host/host_messages_gtk.h"
#include "host/origin.h"
#include "host/page_load_retry.h"
#include "host/web_engine_switches.h"
#include "host/web_view_host.h"
#include "work/background_queue.h"

namespace tickwell {

namespace {

// GTK's handler of X errors, which ends the program at any it did not expect.
int (*gdk_x_error_handler)(Display*, XErrorEvent*) = nullptr;

// A window another program destroyed makes GTK's later requests on it fail
// with BadWindow or BadDrawable; the program then closes as usual
// (on_taken_away) instead of ending at once with its last keys unsaved.
int on_x_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
  return gdk_x_error_handler != nullptr ? gdk_x_error_handler(display, error) : 0;
}

// What a closing window asks the page (see bridge.js and close_wait.h): a
// Promise of {keys, saves, error}; null on a page without the bridge.
constexpr char CLOSE_CHECK[] =
    "return typeof window.tickwellCloseCheck === 'function' ? window.tickwellCloseCheck() : null;";

// The variable naming a PDF file that the page prints to, without the print
// dialog (the window's tests).
constexpr char PRINT_TO_FILE_VARIABLE[] = "TICKWELL_PRINT_TO_FILE";

// How a message the page did not ask for reaches it (see bridge.js).
constexpr char NOTICE[] =
    "if (typeof window.tickwellNotice === 'function') window.tickwellNotice(text);";

// Runs `task` from the default main loop once it is free; never runs it at
// once, so a caller on any thread never waits for the loop.
void run_on_loop(std::function<void()> task) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Context menu entries that could only open a window or start a download,
// neither of which the window allows, and the inspector.
constexpr WebKitContextMenuAction REMOVED_MENU_ACTIONS[] = {
    WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK,
};

// How many threads the process runs; nullopt when the system does not say.
std::optional<int> thread_count() {
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return std::nullopt;
  int count = 0;
  while (const dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(tasks);
  return count;
}

// The threads there as the program starts: the web engine's own allocator
// starts one while its library loads, before main. Taken by a static
// initialiser, which runs after those of the libraries the program needs.
const std::optional<int> THREADS_AT_START = thread_count();

// Sets the engine's environment switches (web_engine_switches.h). Called
// before any WebKit call. setenv() may race with another thread reading the
// environment, so a variable is set only while the program has started no
// thread of its own.
void set_web_engine_switches() {
  auto lookup = [](std::string_view name) -> std::optional<std::string> {
    const char* value = g_getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  const std::vector<EnvironmentSetting> settings = web_engine_switches(lookup);
  const std::optional<int> threads = thread_count();
  if (!settings.empty() && threads && THREADS_AT_START && *threads > *THREADS_AT_START) {
    throw std::logic_error(
        "the web view host must be made before any other thread starts: it sets "
        "environment variables for the web engine");
  }
  for (const EnvironmentSetting& setting : settings) {
    g_setenv(setting.name.c_str(), setting.value.c_str(), TRUE);
  }
}

std::string text_of(JSCValue* value) {
  gchar* text = jsc_value_to_string(value);
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

// The string property `name` of a bridge message; nullopt when it is missing
// or not a string.
std::optional<std::string> string_property(JSCValue* message, const char* name) {
  JSCValue* value = jsc_value_object_get_property(message, name);
  std::optional<std::string> result;
  if (value != nullptr && jsc_value_is_string(value)) result = text_of(value);
  if (value != nullptr) g_object_unref(value);
  return result;
}

// The window does the close as close_handshake.h decides; its side of the
// handshake is the CloseHandshake::Window below.
class GtkHostWindow : public HostWindow, private CloseHandshake::Window {
 public:
  explicit GtkHostWindow(WindowParams params) : params_(std::move(params)) {}

  ~GtkHostWindow() override {
    if (window_ != nullptr) gtk_widget_destroy(window_);
    g_cancellable_cancel(closing_);
    g_object_unref(closing_);
  }

  // The bridge's calls run on a thread of their own (see answer()); what
  // they ask of the window is done on the main thread, the caller waiting.
  std::optional<double> width() override {
    return on_main_thread([this] { return size().first; });
  }
  std::optional<double> height() override {
    return on_main_thread([this] { return size().second; });
  }

  void resize(int width, int height) override {
    on_main_thread([&] { resize_now(width, height); });
  }

  // Waits, running the main loop, until every call the page made has been
  // answered (or found the page gone).
  void finish_calls() {
    while (calls_in_flight_ > 0) g_main_context_iteration(nullptr, TRUE);
  }

 private:
  void resize_now(int width, int height) {
    if (width < 1 || height < 1) {
      throw std::runtime_error("cannot resize the window to " + std::to_string(width) + " x " +
                               std::to_string(height));
    }
    if (closed_) throw std::runtime_error("cannot resize the window: it has closed");
    if (window_ == nullptr) {
      params_.width = width;
      params_.height = height;
      return;
    }
    gtk_window_resize(GTK_WINDOW(window_), width, height);
  }

  // Runs `job` on the main thread: at once when called there (or while no
  // thread runs the main loop), else from the loop, this thread waiting for
  // its result or its exception.
  template <typename Job>
  static auto on_main_thread(Job job) -> decltype(job()) {
    using Result = decltype(job());
    std::packaged_task<Result()> task(std::move(job));
    std::future<Result> result = task.get_future();
    g_main_context_invoke(
        nullptr,
        [](gpointer data) -> gboolean {
          (*static_cast<std::packaged_task<Result()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        &task);
    return result.get();
  }

 public:
  // Called from the bridge's thread too: the message goes to the main
  // thread without waiting for it.
  void send_to_page(std::string_view message_json) override {
    run_on_loop([alive = std::weak_ptr<GtkHostWindow*>(self_), text = std::string(message_json)] {
      const std::shared_ptr<GtkHostWindow*> window = alive.lock();
      if (!window) return;  // the window went before the message reached the loop
      GtkHostWindow* self = *window;
      WebKitWebView* view = self->view_;
      if (!notice_may_reach(shown_url(view), self->params_.url)) return;
      GVariantBuilder arguments;
      g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
      g_variant_builder_add(&arguments, "{sv}", "text", g_variant_new_string(text.c_str()));
      webkit_web_view_call_async_javascript_function(view, NOTICE, -1,
                                                     g_variant_builder_end(&arguments), nullptr,
                                                     nullptr, self->closing_, nullptr, nullptr);
    });
  }

  void present() override {
    run_on_loop([alive = std::weak_ptr<GtkHostWindow*>(self_)] {
      const std::shared_ptr<GtkHostWindow*> window = alive.lock();
      if (!window || (*window)->window_ == nullptr) return;
      gtk_window_present(GTK_WINDOW((*window)->window_));
    });
  }

  // Queues `task` behind the page's calls on their thread.
  void post_call(std::function<void()> task) { calls_.run(std::move(task)); }

  void add_shown_handler(std::function<void(HostWindow&)> handler) {
    shown_handlers_.push_back(std::move(handler));
  }

  // Builds the window and its web view in `context` and starts loading the page.
  void open(WebKitWebContext* context, const LoopOptions& options) {
    page_pattern_ = origin_pattern(params_.url).value_or("");
    if (page_pattern_.empty()) {
      throw std::runtime_error("cannot show " + params_.url + ": not an http address");
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    std::string signal = std::string("script-message-with-reply-received::") + BRIDGE_HANDLER_NAME;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_bridge_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content, BRIDGE_HANDLER_NAME, nullptr);
    const char* allow_list[] = {page_pattern_.c_str(), nullptr};
    const std::string source = bridge_script(bridge_key_, params_.page_operations);
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);

    // Software rendering draws this page well and takes far less memory than
    // the compositor. Text selection is the web view's default.
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, options.debug ? TRUE : FALSE);
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    webkit_settings_set_enable_page_cache(settings, FALSE);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                         "user-content-manager", content, "settings", settings,
                                         nullptr));
    g_object_unref(content);
    g_object_unref(settings);

    GdkRGBA background;
    if (gdk_rgba_parse(&background, params_.background_color.c_str())) {
      webkit_web_view_set_background_color(view_, &background);
    }
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(view_, "close", G_CALLBACK(on_page_close), this);
    g_signal_connect(view_, "print", G_CALLBACK(on_print), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "notify::title", G_CALLBACK(on_title_changed), this);
    g_signal_connect(view_, "notify::is-web-process-responsive", G_CALLBACK(on_responsive_changed),
                     this);
    if (!params_.zoomable) {
      g_signal_connect(view_, "notify::zoom-level", G_CALLBACK(on_zoom_changed), this);
      g_signal_connect(view_, "scroll-event", G_CALLBACK(on_scroll), this);
    }

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), params_.title.c_str());
    set_icon(GTK_WINDOW(window_), params_.icon_file);
    gtk_window_set_default_size(GTK_WINDOW(window_), params_.width, params_.height);
    GdkGeometry geometry{};
    geometry.min_width = params_.min_width;
    geometry.min_height = params_.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry, GDK_HINT_MIN_SIZE);
    // The page fills the window; the note that the window is saving before
    // it closes lies over it, shown only then.
    content_ = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(content_), GTK_WIDGET(view_));
    saving_note_ = new_saving_note();
    gtk_overlay_add_overlay(GTK_OVERLAY(content_), saving_note_);
    gtk_container_add(GTK_CONTAINER(window_), content_);
    g_signal_connect(window_, "map", G_CALLBACK(on_map), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_, "destroy-event", G_CALLBACK(on_taken_away), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);

    webkit_web_view_load_uri(view_, params_.url.c_str());
    gtk_widget_show_all(window_);
    if (close_requested_) close();
  }

  // Closes the window as the window manager's close button would.
  // Closes the window as the window manager's close button would; before the
  // window is open, as soon as it opens.
  void close() {
    if (window_ != nullptr) {
      gtk_window_close(GTK_WINDOW(window_));
    } else {
      close_requested_ = true;
    }
  }

  bool closed() const { return closed_; }
  const WindowParams& params() const { return params_; }

  // GtkFileChooserNative, so that a sandboxed desktop shows its own chooser
  // through the file chooser portal.
  // Shown from the main thread's loop; the calling bridge call waits, and
  // the page's later calls wait behind it on the worker, in order.
  std::optional<std::string> choose_file_to_open(const FileChoice& choice) override {
    return on_main_thread([&] { return choose_now(choice); });
  }

 private:
  std::optional<std::string> choose_now(const FileChoice& choice) {
    if (window_ == nullptr) throw std::runtime_error("cannot show the file chooser: no window");
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(choice.title.c_str(), GTK_WINDOW(window_),
                                    GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, choice.filter_name.c_str());
    gtk_file_filter_add_pattern(filter, choice.pattern.c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    chooser_ = chooser;
    const gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser));
    chooser_ = nullptr;
    std::optional<std::string> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
      gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
      if (file != nullptr) chosen = file;
      g_free(file);
    }
    g_object_unref(chooser);
    return chosen;
  }

 public:
  // Throws what a shown handler threw, if one did.
  void rethrow_failure() {
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  std::pair<std::optional<double>, std::optional<double>> size() {
    if (closed_) return {std::nullopt, std::nullopt};
    if (window_ == nullptr) return {params_.width, params_.height};
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
    return {width, height};
  }

  // The window's icon from the program's own picture. Looking the name up in
  // the icon theme instead starts the theme machinery, about 2 MB more for the
  // program, to find the same picture (or, in a development run, none).
  static void set_icon(GtkWindow* window, const std::string& file) {
    if (!file.empty() && gtk_window_set_icon_from_file(window, file.c_str(), nullptr)) return;
    gtk_window_set_icon_name(window, "tickwell");
  }

  static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    self->answer(message, reply);
    return TRUE;
  }

  // A call on its way through the worker: what the page asked, and where
  // the answer goes.
  struct PendingCall {
    GtkHostWindow* window;
    std::string operation;
    std::string arguments;
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    std::string result;
    std::optional<std::string> failure;
  };

  // Hands one page operation to the worker thread, which runs the calls one
  // at a time in the order the page made them, and answers the page from the
  // main thread once it has run. The main thread goes on drawing and taking
  // keys meanwhile: a save's disk writes never hold up the window.
  void answer(JSCValue* message, WebKitScriptMessageReply* reply) {
    close_.call_received();
    std::variant<BridgeCall, BridgeRefusal> checked =
        check_bridge_message(bridge_message(message), shown_url(view_), params_.url, bridge_key_);
    if (const auto* refusal = std::get_if<BridgeRefusal>(&checked)) {
      webkit_script_message_reply_return_error_message(reply, refusal->message.c_str());
      return;
    }
    BridgeCall& checked_call = std::get<BridgeCall>(checked);
    auto* call = new PendingCall{this,
                                 std::move(checked_call.operation),
                                 std::move(checked_call.arguments),
                                 webkit_script_message_reply_ref(reply),
                                 JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))),
                                 {},
                                 std::nullopt};
    ++calls_in_flight_;
    calls_.run([call] {
      try {
        call->result = call->window->params_.bridge(call->operation, call->arguments);
      } catch (const std::exception& error) {
        call->failure = error.what();
      } catch (...) {
        call->failure = call->operation + " failed";
      }
      g_idle_add_full(G_PRIORITY_DEFAULT, deliver_answer, call, nullptr);
    });
  }

  // The address the view shows; nullopt without a view or an address.
  static std::optional<std::string_view> shown_url(WebKitWebView* view) {
    const char* url = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
    if (url == nullptr) return std::nullopt;
    return url;
  }

  // A message to the bridge's handler as bridge_messages.h checks it.
  static BridgeMessage bridge_message(JSCValue* message) {
    if (!jsc_value_is_object(message)) return {};
    return {string_property(message, "key"), string_property(message, "op"),
            string_property(message, "args")};
  }

  static gboolean deliver_answer(gpointer data) {
    std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
    if (call->failure) {
      webkit_script_message_reply_return_error_message(call->reply, call->failure->c_str());
    } else {
      JSCValue* value = jsc_value_new_string(call->context, call->result.c_str());
      webkit_script_message_reply_return_value(call->reply, value);
      g_object_unref(value);
    }
    webkit_script_message_reply_unref(call->reply);
    g_object_unref(call->context);
    --call->window->calls_in_flight_;
    return G_SOURCE_REMOVE;
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    switch (type) {
      case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* target =
            webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (target != nullptr && navigation_allowed(self->params_.url, target)) {
          webkit_policy_decision_use(decision);
        } else {
          webkit_policy_decision_ignore(decision);
        }
        return TRUE;
      }
      case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision);
        return TRUE;
      case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
        // A response the view cannot show would become a download.
        if (!webkit_response_policy_decision_is_mime_type_supported(
                WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
          webkit_policy_decision_ignore(decision);
          return TRUE;
        }
        return FALSE;
    }
    return FALSE;
  }

  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                  WebKitHitTestResult*, gpointer) {
    std::vector<WebKitContextMenuItem*> removed;
    for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
      auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
      WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(entry);
      for (WebKitContextMenuAction unwanted : REMOVED_MENU_ACTIONS) {
        if (action == unwanted) removed.push_back(entry);
      }
    }
    for (WebKitContextMenuItem* entry : removed) webkit_context_menu_remove(menu, entry);
    return FALSE;
  }

  static void on_web_process_terminated(WebKitWebView* view,
                                        WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    const CrashReload::Crash crash{reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API, self->closed_,
                                   self->close_.closing()};
    switch (self->crash_reload_.on_crash(crash)) {
      case CrashStep::ignore:
        return;
      case CrashStep::end_close_wait:
        self->close_.page_gone();
        return;
      case CrashStep::reload:
        webkit_web_view_load_uri(view, self->params_.url.c_str());
        return;
      case CrashStep::show_failure:
        self->show_failure(PAGE_FAILED_TITLE, PAGE_FAILED_TEXT);
        return;
    }
  }

  // A load of the page's own address that failed; the engine's own error
  // page is not shown. A load the window itself stopped or turned away
  // (another load begun, a navigation refused) is no failure.
  // The page asked to close the window (window.close(): Ctrl+Q, Ctrl+W): as
  // its close button would, through the close handshake.
  static void on_page_close(WebKitWebView*, gpointer data) {
    static_cast<GtkHostWindow*>(data)->close();
  }

  // The page asked to print itself (window.print(): Ctrl+P): the system's
  // print dialog over the window, the page waiting until it is done. With
  // TICKWELL_PRINT_TO_FILE naming a file, the page goes to that PDF file
  // without the dialog, as the window's tests print.
  static gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    if (self->window_ == nullptr) return TRUE;
    g_signal_connect(operation, "failed", G_CALLBACK(on_print_failed), nullptr);
    const char* file = g_getenv(PRINT_TO_FILE_VARIABLE);
    if (file != nullptr && file[0] != '\0') {
      print_to_file(operation, file);
    } else {
      webkit_print_operation_run_dialog(operation, GTK_WINDOW(self->window_));
    }
    return TRUE;
  }

  static void print_to_file(WebKitPrintOperation* operation, const char* file) {
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(file, nullptr, &error);
    if (uri == nullptr) {
      g_printerr("tickwell: cannot print to %s: %s\n", file, error->message);
      g_error_free(error);
      return;
    }
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    webkit_print_operation_set_print_settings(operation, settings);
    webkit_print_operation_print(operation);
    g_object_unref(settings);
    g_free(uri);
  }

  static void on_print_failed(WebKitPrintOperation*, GError* error, gpointer) {
    g_printerr("tickwell: the checklist could not be printed: %s\n", error->message);
  }

  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                 gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
        uri == nullptr || !same_origin(uri, self->params_.url)) {
      return FALSE;
    }
    self->load_failed_ = true;
    return TRUE;
  }

  // A finished load is a failure when it failed to arrive (on_load_failed)
  // or the server answered with an error status.
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    if (event == WEBKIT_LOAD_STARTED) self->load_failed_ = false;
    if (event != WEBKIT_LOAD_FINISHED || self->closed_) return;
    WebKitWebResource* page = webkit_web_view_get_main_resource(view);
    WebKitURIResponse* response =
        page != nullptr ? webkit_web_resource_get_response(page) : nullptr;
    const guint status = response != nullptr ? webkit_uri_response_get_status_code(response) : 0;
    if (!self->load_failed_ && status < 400) {
      self->load_retry_.on_loaded();
      return;
    }
    self->load_failed_ = false;
    const PageLoadStep step = self->load_retry_.on_failed();
    if (step.kind == PageLoadStep::give_up) {
      self->show_failure(PAGE_LOAD_FAILED_TITLE, PAGE_LOAD_FAILED_TEXT);
      return;
    }
    if (self->load_again_ != 0) g_source_remove(self->load_again_);
    self->load_again_ = g_timeout_add(static_cast<guint>(step.delay.count()), on_load_again, self);
  }

  static gboolean on_load_again(gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    self->load_again_ = 0;
    if (self->view_ != nullptr) webkit_web_view_load_uri(self->view_, self->params_.url.c_str());
    return G_SOURCE_REMOVE;
  }

  // A plain message (`title`, `text`) takes the page's place, so that the
  // window does not stay blank. The view goes once the signal that called
  // this has returned.
  void show_failure(const char* title, const char* text) {
    failure_title_ = title;
    failure_text_ = text;
    if (page_failed_ == 0) page_failed_ = g_idle_add(on_page_failed, this);
  }

  static gboolean on_page_failed(gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    self->page_failed_ = 0;
    if (self->window_ == nullptr || self->view_ == nullptr) return G_SOURCE_REMOVE;
    if (self->load_again_ != 0) g_source_remove(std::exchange(self->load_again_, 0));
    gtk_container_remove(GTK_CONTAINER(self->content_), GTK_WIDGET(self->view_));
    self->view_ = nullptr;
    gtk_container_add(GTK_CONTAINER(self->content_),
                      new_page_failed_message(self->failure_title_, self->failure_text_));
    return G_SOURCE_REMOVE;
  }

  // The window carries the page's title once the page has one (the open
  // checklist's name), so that two windows can be told apart; until then,
  // and for a page without a title, the title it was created with.
  static void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    if (self->window_ == nullptr) return;
    const gchar* title = webkit_web_view_get_title(view);
    const bool has_title = title != nullptr && title[0] != '\0';
    gtk_window_set_title(GTK_WINDOW(self->window_),
                         has_title ? title : self->params_.title.c_str());
  }

  static void on_zoom_changed(WebKitWebView* view, GParamSpec*, gpointer) {
    if (webkit_web_view_get_zoom_level(view) != 1.0) webkit_web_view_set_zoom_level(view, 1.0);
  }

  // Control with the wheel zooms in many web views; here it does nothing.
  static gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer) {
    return (event->state & GDK_CONTROL_MASK) != 0 ? TRUE : FALSE;
  }

  // A failing shown handler ends the loop, and its failure reaches the run.
  static void on_map(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    if (self->shown_) return;
    self->shown_ = true;
    try {
      for (auto& handler : self->shown_handlers_) handler(*self);
    } catch (...) {
      self->failure_ = std::current_exception();
      self->close();
    }
  }

  // The close as close_handshake.h decides it.
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    self->close_.close_requested(self->view_ != nullptr &&
                                 webkit_web_view_get_is_web_process_responsive(self->view_));
    return TRUE;
  }

  // Another program destroyed the window (a session tool, `xdotool
  // windowclose`). The page still runs in its own process: the widget stays
  // until it has taken every key and its saves are on disk.
  static gboolean on_taken_away(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    self->close_.window_lost(self->view_ != nullptr &&
                             webkit_web_view_get_is_web_process_responsive(self->view_));
    return TRUE;
  }

  void report_unsaved(const std::string& reason) override {
    g_printerr(
        "tickwell: the window was closed from outside before the latest changes were saved: "
        "%s\n",
        reason.c_str());
  }

  void ask_page() override {
    webkit_web_view_call_async_javascript_function(view_, CLOSE_CHECK, -1, nullptr, nullptr,
                                                   nullptr, closing_, on_page_answered, this);
  }

  static void on_page_answered(GObject* view, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                            result, &error);
    // Cancelled: the window is gone, and `data` may be too.
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    const std::optional<CloseWait::PageAnswer> answer =
        value != nullptr ? page_answer(value) : std::nullopt;
    if (value != nullptr) g_object_unref(value);
    if (error != nullptr) g_error_free(error);
    if (cancelled) return;
    auto* self = static_cast<GtkHostWindow*>(data);
    if (self->view_ == nullptr) return;
    // No answer: a page without the bridge (or one that failed to answer),
    // which has nothing to send.
    self->close_.page_answered(answer);
  }

  // The close check's answer, {keys, saves, error}; nullopt for anything else.
  static std::optional<CloseWait::PageAnswer> page_answer(JSCValue* value) {
    if (!jsc_value_is_object(value)) return std::nullopt;
    JSCValue* keys = jsc_value_object_get_property(value, "keys");
    std::optional<CloseWait::PageAnswer> answer;
    if (keys != nullptr && jsc_value_is_number(keys)) {
      answer = CloseWait::PageAnswer{jsc_value_to_double(keys), CloseWait::Saves::done, ""};
      const std::optional<std::string> saves = string_property(value, "saves");
      if (saves == "saving") answer->saves = CloseWait::Saves::saving;
      if (saves == "failed") answer->saves = CloseWait::Saves::failed;
      answer->error = string_property(value, "error").value_or("");
    }
    if (keys != nullptr) g_object_unref(keys);
    return answer;
  }

  void cancel_page_question() override {
    g_cancellable_cancel(closing_);
    g_object_unref(closing_);
    closing_ = g_cancellable_new();
  }

  void start_saving_timer() override {
    saving_timer_ = g_timeout_add(static_cast<guint>(CloseWait::SAVING_NOTE_AFTER.count()),
                                  on_saving_time, this);
  }

  static gboolean on_saving_time(gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    self->saving_timer_ = 0;
    self->close_.saving_time();
    return G_SOURCE_REMOVE;
  }

  void show_saving_note() override {
    if (saving_note_ != nullptr) gtk_widget_show(saving_note_);
  }

  void stop_saving_note() override {
    if (saving_timer_ != 0) g_source_remove(std::exchange(saving_timer_, 0));
    if (saving_note_ != nullptr) gtk_widget_hide(saving_note_);
  }

  void cancel_file_chooser() override {
    if (chooser_ != nullptr) gtk_native_dialog_hide(GTK_NATIVE_DIALOG(chooser_));
  }

  // A page that stops responding while the window waits for it is asked
  // nothing more.
  static void on_responsive_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    if (!webkit_web_view_get_is_web_process_responsive(view)) self->close_.page_gone();
  }

  static GtkWidget* new_saving_note() {
    GtkWidget* note = gtk_label_new(CloseWait::SAVING_NOTE);
    gtk_widget_set_halign(note, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(note, GTK_ALIGN_END);
    gtk_widget_set_margin_bottom(note, 24);
    GtkCssProvider* style = gtk_css_provider_new();
    gtk_css_provider_load_from_data(
        style,
        "label { background-color: rgba(17, 24, 39, 0.85); color: #ffffff;"
        " padding: 8px 16px; border-radius: 6px; }",
        -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(note), GTK_STYLE_PROVIDER(style),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(style);
    gtk_widget_set_no_show_all(note, TRUE);
    return note;
  }

  // Asks as desktop editors do, with "Keep open" as the default.
  void ask_user(const std::string& reason) override {
    if (window_ == nullptr) return;
    const std::string& title = params_.app_name.empty() ? params_.title : params_.app_name;
    ask_to_close_unsaved(GTK_WINDOW(window_), title, reason,
                         [this](bool close) { close_.user_answered(close); });
  }

  void destroy() override {
    if (window_ != nullptr) gtk_widget_destroy(window_);
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkHostWindow*>(data);
    g_cancellable_cancel(self->closing_);
    if (self->saving_timer_ != 0) g_source_remove(std::exchange(self->saving_timer_, 0));
    if (self->page_failed_ != 0) g_source_remove(std::exchange(self->page_failed_, 0));
    if (self->load_again_ != 0) g_source_remove(std::exchange(self->load_again_, 0));
    self->window_ = nullptr;
    self->view_ = nullptr;
    self->content_ = nullptr;
    self->saving_note_ = nullptr;
    self->closed_ = true;
    self->close_.window_closed();
    if (gtk_main_level() > 0) gtk_main_quit();
  }

  WindowParams params_;
  std::string page_pattern_;
  std::vector<std::function<void(HostWindow&)>> shown_handlers_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool shown_ = false;
  bool closed_ = false;
  bool close_requested_ = false;
  CrashReload crash_reload_;
  guint page_failed_ = 0;
  // What takes the page's place once it has failed.
  const char* failure_title_ = PAGE_FAILED_TITLE;
  const char* failure_text_ = PAGE_FAILED_TEXT;
  // Loads of the page that failed, and the next attempt's timer.
  PageLoadRetry load_retry_;
  bool load_failed_ = false;
  guint load_again_ = 0;
  // Only the top frame's bridge script holds it (see bridge.js).
  const std::string bridge_key_ = new_bridge_key();
  std::exception_ptr failure_;
  GCancellable* closing_ = g_cancellable_new();
  // The close: the wait for the page's last keys and saves, and the question.
  CloseHandshake close_{*this, CloseHandshake::Clock::now, [this] {
                          return params_.unsaved_changes ? params_.unsaved_changes() : std::nullopt;
                        }};
  guint saving_timer_ = 0;
  GtkWidget* content_ = nullptr;      // the page, with the saving note over it
  GtkWidget* saving_note_ = nullptr;  // "Saving…"
  // The file chooser a call shows, if any.
  GtkFileChooserNative* chooser_ = nullptr;
  // Calls handed to the worker and not yet answered (main thread only).
  int calls_in_flight_ = 0;
  // What a message posted to the loop finds this window through, or nothing
  // once it is gone (main thread only).
  std::shared_ptr<GtkHostWindow*> self_ = std::make_shared<GtkHostWindow*>(this);
  // Last, so that it goes first: its thread ends before what the calls use.
  BackgroundQueue calls_;
};

class GtkWebViewHost : public WebViewHost {
 public:
  // The interrupt handlers are in place from the start, so that SIGINT and
  // SIGTERM never kill the run midway: they close the window once the loop
  // runs, and the run ends as after a close.
  GtkWebViewHost() {
    set_web_engine_switches();
    interrupt_sources_[0] = g_unix_signal_add(SIGINT, on_interrupt, this);
    interrupt_sources_[1] = g_unix_signal_add(SIGTERM, on_interrupt, this);
  }

  ~GtkWebViewHost() override {
    for (guint source : interrupt_sources_) g_source_remove(source);
    if (interrupt_close_ != 0) g_source_remove(interrupt_close_);
    window_.reset();
    if (context_ != nullptr) g_object_unref(context_);
  }

  // This host never hands a link to another program and never opens the
  // developer tools by itself, so only the downloads switch changes anything.
  void set_switches(const HostSwitches& switches) override { switches_ = switches; }

  void post_to_loop(std::function<void()> task) override { run_on_loop(std::move(task)); }

  void post_to_calls(std::function<void()> task) override {
    if (window_) {
      window_->post_call(std::move(task));
    } else {
      task();
    }
  }

  HostWindow& create_window(const WindowParams& params) override {
    if (window_) throw std::runtime_error("cannot create a second main window");
    window_ = std::make_unique<GtkHostWindow>(params);
    return *window_;
  }

  void on_shown(HostWindow& window, std::function<void(HostWindow&)> handler) override {
    if (&window != window_.get()) throw std::runtime_error("the shown event needs the main window");
    window_->add_shown_handler(std::move(handler));
  }

  void run(const LoopOptions& options) override {
    if (!window_) throw std::runtime_error("cannot run the window loop: no window was created");
    if (context_ != nullptr) throw std::runtime_error("cannot run the window loop twice");
    init_gtk(window_->params().app_name);

    WebKitWebsiteDataManager* data =
        options.private_mode ? webkit_website_data_manager_new_ephemeral()
                             : webkit_website_data_manager_new(
                                   "base-data-directory", options.storage_path.c_str(),
                                   "base-cache-directory", options.storage_path.c_str(), nullptr);
    // The page comes only from the loopback server: a proxy from the
    // environment or the desktop settings would send it elsewhere, or nowhere.
    webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_NO_PROXY,
                                                           nullptr);
    context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    // One local page, every response "no-store": memory caches would only hold
    // what is never asked for again.
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    if (!switches_.allow_downloads) {
      g_signal_connect(context_, "download-started", G_CALLBACK(on_download_started), nullptr);
    }

    window_->open(context_, options);
    if (!window_->closed()) gtk_main();
    window_->finish_calls();
    window_->rethrow_failure();
  }

 private:
  static void init_gtk(const std::string& app_name) {
    static bool initialised = false;
    if (initialised) return;
    // GTK would set every locale category from the environment; numbers keep
    // the C form so that no locale changes how JSON is read or written.
    gtk_disable_setlocale();
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    // The program name is the window class and Wayland application id that
    // desktops match with the desktop entry and its icon, named alike
    // (assets/app.tickwell.Tickwell.desktop).
    if (g_get_prgname() == nullptr) g_set_prgname("app.tickwell.Tickwell");
    if (!app_name.empty()) g_set_application_name(app_name.c_str());
    if (!gtk_init_check(nullptr, nullptr)) {
      const char* x11 = g_getenv("DISPLAY");
      const char* wayland = g_getenv("WAYLAND_DISPLAY");
      std::string which = x11 != nullptr ? std::string("X display ") + x11
                          : wayland != nullptr
                              ? std::string("Wayland display ") + wayland
                              : "display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
      throw std::runtime_error("cannot open the " + which);
    }
    GdkDisplay* display = gdk_display_get_default();
    if (GDK_IS_X11_DISPLAY(display)) {
      gdk_x_error_handler = XSetErrorHandler(on_x_error);
    }
    initialised = true;
  }

  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    webkit_download_cancel(download);
  }

  // Keys typed just before the signal may still be on their way from the
  // display server, where a close button's request would have come after
  // them. A round trip to the server brings them in, and the close waits
  // until they have gone to the window: idle sources come after input events.
  static gboolean on_interrupt(gpointer data) {
    auto* self = static_cast<GtkWebViewHost*>(data);
    if (self->interrupt_close_ != 0) return G_SOURCE_CONTINUE;
    GdkDisplay* display = gdk_display_get_default();
    if (display != nullptr) gdk_display_sync(display);
    self->interrupt_close_ = g_idle_add(on_interrupt_close, self);
    return G_SOURCE_CONTINUE;
  }

  static gboolean on_interrupt_close(gpointer data) {
    auto* self = static_cast<GtkWebViewHost*>(data);
    self->interrupt_close_ = 0;
    if (self->window_) self->window_->close();
    return G_SOURCE_REMOVE;
  }

  HostSwitches switches_;
  std::unique_ptr<GtkHostWindow> window_;
  WebKitWebContext* context_ = nullptr;
  guint interrupt_sources_[2] = {0, 0};
  guint interrupt_close_ = 0;
};

}  // namespace

std::unique_ptr<WebViewHost> make_web_view_host() { return std::make_unique<GtkWebViewHost>(); }

}  // namespace tickwell
