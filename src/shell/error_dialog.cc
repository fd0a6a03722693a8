// The choice of dialog and the AppleScript text; the system calls live in
// the platform's own file.
#include "shell/error_dialog.h"

namespace tickwell {

std::string escape_applescript_text(std::string_view text) {
  std::string doubled;
  for (char c : text) {
    if (c == '\\') doubled += '\\';
    doubled += c;
  }
  std::string escaped;
  for (char c : doubled) {
    if (c == '"') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string applescript_dialog_line(std::string_view message) {
  return "display dialog \"" + escape_applescript_text(message) + "\" with title \"" +
         std::string(APP_NAME) + "\" buttons {\"OK\"} default button \"OK\"";
}

bool wants_desktop_dialog(Platform platform, const MessageSetting& setting) {
  return platform == Platform::other && setting.display && !setting.stdin_is_terminal &&
         !setting.stderr_is_terminal;
}

void show_error_dialog(Platform platform, std::string_view message, DialogSystem& system) noexcept {
  try {
    if (platform == Platform::windows) {
      if (system.message_box(message, APP_NAME, ERROR_DIALOG_STYLE)) return;
    } else if (platform == Platform::macos) {
      const std::optional<int> status =
          system.run_command({"osascript", "-e", applescript_dialog_line(message)});
      if (status && *status == 0) return;
    }
  } catch (...) {
    // A dialog that fails in any way falls back to standard error below.
  }
  try {
    system.write_error(std::string(message) + "\n");
  } catch (...) {
    // Nowhere is left to tell; the exit status still reports the failure.
  }
  if (platform != Platform::other) return;
  try {
    if (wants_desktop_dialog(platform, system.message_setting())) {
      system.desktop_dialog(APP_NAME, message);
    }
  } catch (...) {
    // Standard error has the message already.
  }
}

void show_error_dialog(std::string_view message) noexcept {
  show_error_dialog(native_platform(), message, native_dialog_system());
}

}  // namespace tickwell
