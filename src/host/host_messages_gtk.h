// The window's own messages (host_messages.h) as GTK widgets.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <string_view>

namespace tickwell {

// A new widget that says what became of the page (`title`, then `text`), to
// take the page's place in the window.
GtkWidget* new_page_failed_message(const char* title, const char* text);

// Asks, over `parent`, whether to close although the latest changes could
// not be saved (`reason`: why). Returns at once; `answer` is called later
// with true for "Close anyway", false for "Keep open", which is the default
// and also what a dismissed question means. The question is titled `title`.
void ask_to_close_unsaved(GtkWindow* parent, const std::string& title, std::string_view reason,
                          std::function<void(bool close)> answer);

}  // namespace tickwell
