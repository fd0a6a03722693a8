// The dialog's system calls on Linux and macOS: running a command found on
// the search path, standard error, where the program was started, and the
// desktop dialog where there is one. There is no message box here.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "shell/error_dialog.h"

extern char** environ;

namespace tickwell {
namespace {

class PosixDialogSystem final : public DialogSystem {
 public:
  bool message_box(std::string_view, std::string_view, unsigned) override { return false; }

  std::optional<int> run_command(const std::vector<std::string>& argv) override {
    std::vector<char*> pointers;
    for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
    pointers.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0) {
      return std::nullopt;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) return std::nullopt;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return -1;
  }

  void write_error(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }

  bool desktop_dialog(std::string_view title, std::string_view text) override {
    return show_desktop_dialog(title, text);
  }

  MessageSetting message_setting() override {
    auto named = [](const char* variable) {
      const char* value = std::getenv(variable);
      return value != nullptr && value[0] != '\0';
    };
    return {::isatty(STDIN_FILENO) == 1, ::isatty(STDERR_FILENO) == 1,
            named("DISPLAY") || named("WAYLAND_DISPLAY")};
  }
};

}  // namespace

DialogSystem& native_dialog_system() {
  static PosixDialogSystem system;
  return system;
}

}  // namespace tickwell
