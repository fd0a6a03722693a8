// The window's own messages as GTK widgets: the messages in place of a failing
// page, and the question before closing with unsaved changes.
#include "host/host_messages_gtk.h"

#include <utility>

#include "host/host_messages.h"

namespace tickwell {

namespace {

// The limit of 48 characters bounds the width a wrapping label asks for; without it, long text
// could make the box far wider.
GtkWidget* wrapped_label(const char* text) {
  GtkWidget* label = gtk_label_new(text);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 48);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  return label;
}

// The key under which the dialog stores its answer function; storing and reading must use the same
// one.
constexpr char ANSWER_KEY[] = "tickwell-answer";

// Only the "Close anyway" button gives GTK_RESPONSE_CLOSE. Escape or the dialog's own close button
// gives another response, and so counts as keeping the window open.
void on_unsaved_answer(GtkDialog* dialog, gint response, gpointer) {
  // The answer lives with the dialog (freed with it, even when it goes
  // unanswered with its parent); a copy outlives the dialog.
  const std::function<void(bool)> answer =
      *static_cast<std::function<void(bool)>*>(g_object_get_data(G_OBJECT(dialog), ANSWER_KEY));
  // The dialog goes first, so an answer that destroys the parent finds no question still open on
  // it.
  gtk_widget_destroy(GTK_WIDGET(dialog));
  answer(response == GTK_RESPONSE_CLOSE);
}

}  // namespace

// Returns a new box with a floating reference, which the container it is put into takes over.
GtkWidget* new_page_failed_message(const char* title_text, const char* text) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  gtk_container_set_border_width(GTK_CONTAINER(box), 32);
  GtkWidget* title = wrapped_label(title_text);
  PangoAttrList* bold = pango_attr_list_new();
  pango_attr_list_insert(bold, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  pango_attr_list_insert(bold, pango_attr_scale_new(1.2));
  gtk_label_set_attributes(GTK_LABEL(title), bold);
  // The label holds its own reference to the list, so this one is given back; the attributes
  // belong to the list since their insertion.
  pango_attr_list_unref(bold);
  gtk_box_pack_start(GTK_BOX(box), title, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), wrapped_label(text), FALSE, FALSE, 0);
  gtk_widget_show_all(box);
  return box;
}

// Returns at once; `answer` runs later from the main loop, or not at all if the parent is
// destroyed first.
void ask_to_close_unsaved(GtkWindow* parent, const std::string& title, std::string_view reason,
                          std::function<void(bool close)> answer) {
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", UNSAVED_CLOSE_TITLE);
  // The text goes through "%s" because a reason may hold a percent sign, in a file name for
  // instance, which would otherwise be read as a format.
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                           unsaved_close_detail(reason).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), UNSAVED_CLOSE_ANYWAY, GTK_RESPONSE_CLOSE);
  gtk_dialog_add_button(GTK_DIALOG(dialog), UNSAVED_KEEP_OPEN, GTK_RESPONSE_CANCEL);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  // Hands the copy on the heap to the dialog, whose data is released through the deleter.
  g_object_set_data_full(
      G_OBJECT(dialog), ANSWER_KEY, new std::function<void(bool)>(std::move(answer)),
      [](gpointer data) { delete static_cast<std::function<void(bool)>*>(data); });
  g_signal_connect(dialog, "response", G_CALLBACK(on_unsaved_answer), nullptr);
  gtk_widget_show(dialog);
  // Enter presses the button that has the focus, so the focus is put on "Keep open" as well as
  // making it the default.
  gtk_widget_grab_focus(
      gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL));
}

}  // namespace tickwell
