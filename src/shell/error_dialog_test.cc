// The start-up dialog per platform, with a fake system, and its AppleScript.
#include "shell/error_dialog.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tickwell {
namespace {

// Checks which ways of showing a message are tried, in what order and with what text, without
// opening a window. The fake notes its calls by name, keeps their arguments and answers as the
// test set it up beforehand. show_error_dialog takes it in place of the native system, so a test
// compares the noted calls with the expected list. Calls and written text only accumulate, so each
// case needs a fresh fake. The last test leaves the fake aside and starts real processes.
class FakeDialogSystem : public DialogSystem {
 public:
  // The defaults let every way succeed, so a test sets only the one that should fail.
  bool message_box_works = true;
  std::optional<int> command_status = 0;
  bool command_throws = false;

  std::vector<std::string> calls;
  std::string box_text, box_caption;
  unsigned box_style = 0;
  std::vector<std::string> command;
  std::string written;

  bool message_box(std::string_view text, std::string_view caption, unsigned style) override {
    calls.push_back("message_box");
    box_text = text;
    box_caption = caption;
    box_style = style;
    return message_box_works;
  }
  std::optional<int> run_command(const std::vector<std::string>& argv) override {
    calls.push_back("run_command");
    command = argv;
    // Thrown after the call is noted, so the attempt still shows in calls; command_status is then
    // never returned.
    if (command_throws) throw std::runtime_error("no fork");
    return command_status;
  }
  void write_error(std::string_view text) override {
    calls.push_back("write_error");
    // Appended rather than assigned, so a message written twice would fail the comparison.
    written += text;
  }
  bool desktop_dialog(std::string_view title, std::string_view text) override {
    calls.push_back("desktop_dialog");
    dialog_title = title;
    dialog_text = text;
    return desktop_dialog_works;
  }
  // Not noted in calls, so the expected lists hold only what is shown, run or written.
  MessageSetting message_setting() override { return setting; }
  bool desktop_dialog_works = true;
  std::string dialog_title, dialog_text;
  MessageSetting setting{false, false, true};  // started from a desktop menu
};

// The order of the two passes matters: with quotes escaped first, the backslash-quote case would
// end up with four backslashes and a bare quote, which closes the AppleScript string early. The
// right order gives three backslashes and the quote.
TEST(AppleScript, EscapesBackslashesThenQuotes) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {R"(say "hi")", R"(say \"hi\")"},
      {R"(C:\x)", R"(C:\\x)"},
      // A backslash before a quote: doubled first, then the quote escaped.
      {R"(a\"b)", R"(a\\\"b)"},
      {"two\n\nlines", "two\n\nlines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.want, escape_applescript_text(c.text));
  }
  EXPECT_EQ(
      R"(display dialog "a \"b\" \\c" with title "Tickwell" buttons {"OK"} default button "OK")",
      applescript_dialog_line(R"(a "b" \c)"));
}

TEST(ShowErrorDialog, WindowsMessageBox) {
  FakeDialogSystem system;
  show_error_dialog(Platform::windows, "Tickwell could not start.\n\nx", system);
  // The single entry also proves that a box that was shown ends the function before write_error.
  EXPECT_EQ(std::vector<std::string>{"message_box"}, system.calls);
  EXPECT_EQ("Tickwell could not start.\n\nx", system.box_text);
  EXPECT_EQ("Tickwell", system.box_caption);
  EXPECT_EQ(16u, system.box_style);
}

TEST(ShowErrorDialog, MacOsRunsOsascript) {
  FakeDialogSystem system;
  show_error_dialog(Platform::macos, "bad \"path\"\nhere", system);
  EXPECT_EQ(std::vector<std::string>{"run_command"}, system.calls);
  // The script is one argument and passes through no shell, so only AppleScript's own escaping
  // applies and the line break stays as it is.
  const std::vector<std::string> want = {
      "osascript", "-e",
      "display dialog \"bad \\\"path\\\"\nhere\" with title \"Tickwell\" buttons {\"OK\"} "
      "default button \"OK\""};
  EXPECT_EQ(want, system.command);
  EXPECT_EQ("", system.written);
}

TEST(ShowErrorDialog, FallsBackToStandardError) {
  struct Case {
    const char* name;
    Platform platform;
    bool box_works;
    std::optional<int> status;
    bool throws;
  };
  // The three macOS rows differ inside show_error_dialog: nullopt and status 1 fail its check for
  // a zero status, while the exception skips that check and lands in the catch.
  const Case cases[] = {
      {"no message box", Platform::windows, false, 0, false},
      {"osascript missing", Platform::macos, true, std::nullopt, false},
      {"osascript failed", Platform::macos, true, 1, false},
      {"cannot start a process", Platform::macos, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDialogSystem system;
    system.message_box_works = c.box_works;
    system.command_status = c.status;
    system.command_throws = c.throws;
    show_error_dialog(c.platform, "line one\nline two", system);
    EXPECT_EQ("line one\nline two\n", system.written);
    // Only the last call is compared, because the first one is message_box or run_command
    // depending on the row.
    EXPECT_EQ("write_error", system.calls.back());
  }
}

// One terminal among the two streams is enough to refuse the dialog, so each stream has a row
// where it alone is a terminal.
TEST(WantsDesktopDialog, OnlyAwayFromATerminalWithADisplay) {
  struct Case {
    const char* name;
    Platform platform;
    MessageSetting setting;
    bool want;
  };
  const Case cases[] = {
      {"desktop menu", Platform::other, {false, false, true}, true},
      {"terminal", Platform::other, {true, true, true}, false},
      {"terminal, standard error to a file", Platform::other, {true, false, true}, false},
      {"terminal, input from a file", Platform::other, {false, true, true}, false},
      {"no display", Platform::other, {false, false, false}, false},
      {"terminal without a display", Platform::other, {true, true, false}, false},
      // These show a dialog of their own, whatever the setting.
      {"Windows", Platform::windows, {false, false, true}, false},
      {"macOS", Platform::macos, {false, false, true}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.want, wants_desktop_dialog(c.platform, c.setting));
  }
}

TEST(ShowErrorDialog, OtherSystemsFromATerminalWriteStandardErrorOnly) {
  // The second setting has no terminal but no display either, so each round is refused for a
  // different reason.
  for (MessageSetting setting : {MessageSetting{true, true, true}, MessageSetting{}}) {
    FakeDialogSystem system;
    system.setting = setting;
    show_error_dialog(Platform::other, "Tickwell could not start.\n\nx", system);
    EXPECT_EQ(std::vector<std::string>{"write_error"}, system.calls);
    EXPECT_EQ("Tickwell could not start.\n\nx\n", system.written);
  }
}

// Started from a desktop menu there is no terminal: the message also goes to
// a dialog where a display can be opened, and standard error keeps it.
TEST(ShowErrorDialog, OtherSystemsWriteStandardErrorAndShowADesktopDialog) {
  // The setting names a display in both rounds; false means that it cannot be opened. The result
  // of desktop_dialog is ignored, so both rounds expect the same calls, with the message written
  // before a dialog that may block.
  for (bool display : {true, false}) {
    SCOPED_TRACE(display ? "with a display" : "without a display");
    FakeDialogSystem system;
    system.desktop_dialog_works = display;
    show_error_dialog(Platform::other, "Tickwell could not start.\n\nx", system);
    EXPECT_EQ((std::vector<std::string>{"write_error", "desktop_dialog"}), system.calls);
    EXPECT_EQ("Tickwell could not start.\n\nx\n", system.written);
    EXPECT_EQ("Tickwell", system.dialog_title);
    EXPECT_EQ("Tickwell could not start.\n\nx", system.dialog_text);
  }
}

}  // namespace
}  // namespace tickwell

namespace tickwell {
namespace {

// Needs true and sh on the search path. Status 3 must come back unchanged, and a program that
// cannot be found must give nullopt rather than a status.
TEST(NativeDialogSystem, RunsCommandsFromTheSearchPath) {
  DialogSystem& system = native_dialog_system();
  EXPECT_EQ(0, system.run_command({"true"}));
  EXPECT_EQ(3, system.run_command({"sh", "-c", "exit 3"}));
  EXPECT_EQ(std::nullopt, system.run_command({"tickwell-no-such-command"}));
}

}  // namespace
}  // namespace tickwell
