// Showing a message to the user when Tickwell cannot start: a message box
// on Windows, an AppleScript dialog on macOS, standard error and a GTK dialog
// elsewhere, and standard error whenever the dialog cannot be shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/platform.h"

namespace tickwell {

// MessageBoxW style: the error icon and a single OK button.
inline constexpr unsigned ERROR_DIALOG_STYLE = 0x10;

// Where the program was started, as far as showing the message goes.
struct MessageSetting {
  bool stdin_is_terminal = false;
  bool stderr_is_terminal = false;
  bool display = false;  // a display is named (DISPLAY or WAYLAND_DISPLAY)
};

// Whether the message, written to standard error, also goes to a desktop
// dialog: only on other systems (Windows and macOS have a dialog of their
// own), only with a display, and only when neither standard input nor
// standard error is a terminal. A start from a desktop menu has neither;
// from a terminal the message is seen there, and a dialog would hold a
// script, a test or a terminal session until someone pressed OK.
bool wants_desktop_dialog(Platform platform, const MessageSetting& setting);

// What showing the message needs of the system.
class DialogSystem {
 public:
  virtual ~DialogSystem() = default;
  // Windows: a modal message box without owner window; returns once it is
  // closed. false when the call cannot be made at all.
  virtual bool message_box(std::string_view text, std::string_view caption, unsigned style) = 0;
  // Runs `argv[0]` found on the search path with the program's own standard
  // output and error, and waits. nullopt when it cannot be started, else its
  // exit status (a status other than 0 for an abnormal end).
  virtual std::optional<int> run_command(const std::vector<std::string>& argv) = 0;
  virtual void write_error(std::string_view text) = 0;
  // Shows `text` in a message dialog of the desktop's toolkit titled
  // `title`, and returns once it is closed; false when no display can be
  // opened (nothing is shown). Only where the toolkit is GTK.
  virtual bool desktop_dialog(std::string_view title, std::string_view text) {
    (void)title;
    (void)text;
    return false;
  }
  // Where the program was started; where there is no desktop dialog, nothing
  // needs it.
  virtual MessageSetting message_setting() { return {}; }
};

// The GTK message dialog behind DialogSystem::desktop_dialog; defined where
// the toolkit is GTK (Linux and other systems), false elsewhere.
bool show_desktop_dialog(std::string_view title, std::string_view text);

// The system's own; lives for the whole process.
DialogSystem& native_dialog_system();

// `text` inside a double-quoted AppleScript string: backslashes doubled
// first, then a backslash put before every double quote. Line breaks stay.
std::string escape_applescript_text(std::string_view text);
// The one-line script that shows `message` in a dialog titled "Tickwell".
std::string applescript_dialog_line(std::string_view message);

// Shows `message` as `platform` does it, through `system`; on other systems,
// and when the message box cannot be called or osascript cannot run or ends
// with a non-zero status, writes the message and one line break to standard
// error instead. On other systems the message also goes to a desktop dialog
// titled "Tickwell" when wants_desktop_dialog says so and a display can be
// opened; SIGINT and SIGTERM close that dialog. Never throws.
void show_error_dialog(Platform platform, std::string_view message, DialogSystem& system) noexcept;
// The same for this system.
void show_error_dialog(std::string_view message) noexcept;

}  // namespace tickwell
