// The start-up failure message in a GTK message dialog, for a desktop where
// no terminal shows standard error.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <string>

#include "shell/error_dialog.h"

namespace tickwell {

namespace {

// SIGINT and SIGTERM answer the dialog as its OK button would: a session that
// ends or a script that gives up is not held by a dialog nobody may see.
gboolean on_interrupt(gpointer dialog) {
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  return G_SOURCE_CONTINUE;
}

}  // namespace

bool show_desktop_dialog(std::string_view title, std::string_view text) {
  if (!gtk_init_check(nullptr, nullptr)) return false;
  // The first paragraph is the dialog's headline, the rest its explanation.
  const std::size_t split = text.find("\n\n");
  const std::string primary(text.substr(0, split));
  const std::string secondary(split == std::string_view::npos ? std::string_view()
                                                              : text.substr(split + 2));
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_OK, "%s", primary.c_str());
  if (!secondary.empty()) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", secondary.c_str());
  }
  gtk_window_set_title(GTK_WINDOW(dialog), std::string(title).c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  const guint interrupts[] = {g_unix_signal_add(SIGINT, on_interrupt, dialog),
                              g_unix_signal_add(SIGTERM, on_interrupt, dialog)};
  gtk_dialog_run(GTK_DIALOG(dialog));
  for (guint source : interrupts) g_source_remove(source);
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  return true;
}

}  // namespace tickwell
