/* The comparison for bench/startup: the least a GTK 3 web view program does to
 * show a static page whose script makes one call over the script bridge.
 * Usage: startup_bare_view [--software]  (--software: no compositing) */
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

/* Shows one window with a web view, loads PAGE into it and runs the GTK loop until the window is
   destroyed. The page's script posts one message to the handler named bridge; on_message answers
   with a fixed JSON text, and the script appends that text to the body. The name bridge must be
   the same in the page, the signal detail and the registration. */
static const char PAGE[] =
    "<!doctype html><meta charset=utf-8><title>bare</title>"
    "<body style='font:15px sans-serif;background:#f3f4f6'><h1>Checklist</h1>"
    "<p>A static page.</p><script>"
    "window.webkit.messageHandlers.bridge.postMessage('load_state')"
    ".then(function (r) { document.body.appendChild(document.createTextNode(r)); });"
    "</script>";

/* Answers at once whatever the message says; TRUE tells WebKit that the message has been handled. */
static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) {
  (void)manager;
  (void)data;
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), "{\"ok\":true}");
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

int main(int argc, char** argv) {
  /* Read before gtk_init, which may take options it knows out of argv. */
  gboolean software = argc > 1 && strcmp(argv[1], "--software") == 0;
  gtk_init(&argc, &argv);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  /* Connected before the registration, so no message can arrive while nobody listens. */
  g_signal_connect(content, "script-message-with-reply-received::bridge", G_CALLBACK(on_message),
                   NULL);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bridge", NULL);
  GtkWidget* view = g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, NULL);
  if (software) {
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
        WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare web view");
  gtk_window_set_default_size(GTK_WINDOW(window), 540, 920);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), PAGE, "http://127.0.0.1/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
