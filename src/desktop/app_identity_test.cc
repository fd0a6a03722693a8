// The Windows identity and window icon rules, with a fake shell and window.
#include "desktop/app_identity.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "desktop/window_icon.h"
#include "ports/fake_host_window.h"
#include "storage/paths.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;

// Checks when set_windows_app_id and apply_windows_window_icon reach the Windows shell and what
// they pass to it, on whatever system the tests run. FakeShell logs the name of each call in order
// and keeps the latest arguments, while sent collects the messages that went through. IconFixture
// joins it with a window, an answer to whether the icon exists and a list of kept handles. Its
// system() hands out pointers to its own members, so a fixture must outlive the call it is used
// in.
class FakeShell : public WindowsShellCalls {
 public:
  std::vector<std::string> calls;
  std::u16string app_id;
  // The handle load_image answers with; a case sets it to 0 for an icon that did not load.
  std::uint64_t image = 0x1234;
  bool throw_on_send = false;
  struct Sent {
    std::uint64_t window;
    unsigned message;
    std::uint64_t wparam, lparam;
    bool operator==(const Sent&) const = default;
  };
  std::vector<Sent> sent;
  std::u16string loaded_name;
  unsigned type = 0, flags = 0;
  // Start at -1 so that the 0 the icon test expects can only come from a load_image call.
  int width = -1, height = -1;

  void set_app_user_model_id(const std::u16string& id) override {
    calls.push_back("set_app_user_model_id");
    app_id = id;
  }
  std::uint64_t load_image(const std::u16string& name, unsigned t, int w, int h,
                           unsigned f) override {
    calls.push_back("load_image");
    loaded_name = name;
    type = t;
    width = w;
    height = h;
    flags = f;
    return image;
  }
  void send_message(std::uint64_t window, unsigned message, std::uint64_t wparam,
                    std::uint64_t lparam) override {
    calls.push_back("send_message");
    // Thrown after the call is logged but before it is stored, so calls shows the attempt and sent
    // does not.
    if (throw_on_send) throw std::runtime_error("no user32");
    sent.push_back({window, message, wparam, lparam});
  }
};

TEST(SetWindowsAppId, OnlyInWindowsDevelopmentRuns) {
  struct Case {
    const char* name;
    Platform platform;
    bool packaged;
    bool called;
  };
  const Case cases[] = {
      {"windows development run", Platform::windows, false, true},
      {"windows packaged run", Platform::windows, true, false},
      {"macos", Platform::macos, false, false},
      {"other", Platform::other, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeShell shell;
    // Counts how often the run mode is asked for: once on Windows, and not at all elsewhere,
    // because the platform check returns first.
    int packaged_asked = 0;
    set_windows_app_id(
        c.platform,
        [&] {
          ++packaged_asked;
          return c.packaged;
        },
        &shell);
    EXPECT_EQ(c.called ? 1u : 0u, shell.calls.size());
    EXPECT_EQ(c.called ? u"app.tickwell.desktop" : u"", shell.app_id);
    EXPECT_EQ(c.platform == Platform::windows ? 1 : 0, packaged_asked);
  }
  // A run mode that cannot be worked out is no reason to stop the run.
  FakeShell shell;
  // The exception has to be caught inside set_windows_app_id: the function is noexcept, so an
  // escaping one would end the whole test program.
  set_windows_app_id(
      Platform::windows, []() -> bool { throw std::runtime_error("x"); }, &shell);
  EXPECT_TRUE(shell.calls.empty());
  // Without shell calls the function returns before asking anything; there is nothing to compare,
  // and getting past this line is the check.
  set_windows_app_id(
      Platform::windows, [] { return false; }, nullptr);
}

testing::FakeHostWindow window_with_handle() {
  testing::FakeHostWindow window;
  window.handle = 0xAB;
  return window;
}

// An absolute path on this system.
fs::path icon_path() {
  // Follows the system the tests run on, not the platform a case pretends to be, since a path with
  // a drive letter is absolute only on Windows.
  return path_from_text(native_platform() == Platform::windows
                            ? "C:\\Tickwell\\assets\\tickwell.ico"
                            : "/opt/tickwell/assets/tickwell.ico");
}

struct IconFixture {
  FakeShell shell;
  testing::FakeHostWindow window = window_with_handle();
  std::vector<std::uint64_t> kept;
  bool icon_exists = true;
  WindowIconSystem system(Platform platform = Platform::windows) {
    return WindowIconSystem{
        platform,
        [] { return icon_path(); },
        [this](const fs::path&) { return icon_exists; },
        &shell,
        &kept,
    };
  }
};

TEST(ApplyWindowsWindowIcon, SetsSmallThenBigIconAndKeepsTheHandle) {
  IconFixture f;
  apply_windows_window_icon(f.window, f.system());
  EXPECT_EQ(icon_path().u16string(), f.shell.loaded_name);
  EXPECT_EQ(1u, f.shell.type);
  EXPECT_EQ(0, f.shell.width);
  EXPECT_EQ(0, f.shell.height);
  EXPECT_EQ(0x50u, f.shell.flags);
  // Both messages carry the one loaded handle and differ only in wparam: 0 for the small icon,
  // sent first, then 1 for the big one.
  const std::vector<FakeShell::Sent> want = {{0xAB, 128, 0, 0x1234}, {0xAB, 128, 1, 0x1234}};
  EXPECT_EQ(want, f.shell.sent);
  // Two messages were sent, but the handle is kept once.
  EXPECT_EQ(std::vector<std::uint64_t>{0x1234}, f.kept);

  // Every shown event loads the icon anew and keeps the new handle too.
  f.shell.image = 0x5678;
  apply_windows_window_icon(f.window, f.system());
  EXPECT_EQ((std::vector<std::uint64_t>{0x1234, 0x5678}), f.kept);
}

// Each case spoils one condition, and calls lists how far the work gets before it stops. No handle
// is kept in any of them, not even when the icon loaded and only the sending failed.
TEST(ApplyWindowsWindowIcon, GivesUpQuietly) {
  struct Case {
    const char* name;
    Platform platform;
    bool icon_exists;
    // An empty optional means the window has no native handle, and 0 means it reported a null one;
    // both must stop the work before the icon is loaded.
    std::optional<std::uint64_t> handle;
    std::uint64_t image;
    bool throw_on_send;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"other system", Platform::other, true, 0xAB, 0x1234, false, {}},
      {"macos", Platform::macos, true, 0xAB, 0x1234, false, {}},
      {"no icon file", Platform::windows, false, 0xAB, 0x1234, false, {}},
      {"no native window", Platform::windows, true, std::nullopt, 0x1234, false, {}},
      {"null window handle", Platform::windows, true, 0, 0x1234, false, {}},
      {"icon not loaded", Platform::windows, true, 0xAB, 0, false, {"load_image"}},
      {"send fails", Platform::windows, true, 0xAB, 0x1234, true, {"load_image", "send_message"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IconFixture f;
    f.icon_exists = c.icon_exists;
    f.window.handle = c.handle;
    f.shell.image = c.image;
    f.shell.throw_on_send = c.throw_on_send;
    apply_windows_window_icon(f.window, f.system(c.platform));
    EXPECT_EQ(c.calls, f.shell.calls);
    EXPECT_TRUE(f.kept.empty());
  }
}

TEST(NativeWindowsShellCalls, NoneOffWindows) {
  if (native_platform() == Platform::windows) {
    EXPECT_NE(nullptr, native_windows_shell_calls());
    // The skip returns from the test, so on Windows the lines below, which would reach the real
    // shell, do not run.
    GTEST_SKIP() << "Windows has the shell calls; the tests above cover them through a fake";
  }
  EXPECT_EQ(nullptr, native_windows_shell_calls());
  testing::FakeHostWindow window = window_with_handle();
  apply_windows_window_icon(window);  // nothing to call, nothing kept
  // The tests above hand in their fixture's own list, so they leave nothing here.
  EXPECT_TRUE(_loaded_icons().empty());
}

}  // namespace
}  // namespace tickwell
