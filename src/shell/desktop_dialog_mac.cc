// macOS shows the start-up failure through its own dialog (osascript); there
// is no second toolkit dialog to show.
#include "shell/error_dialog.h"

namespace tickwell {

bool show_desktop_dialog(std::string_view, std::string_view) { return false; }

}  // namespace tickwell
