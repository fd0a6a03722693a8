// The file watch: which names concern it, and GIO's watch on real changes.
#include "desktop/file_watch.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "storage/paths.h"
#include "storage/test_support.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Checks the name rule with plain calls, then the real watch on files in a temporary folder. The
// watch reports only through the GLib main loop of the thread that made it, so these tests change
// a file and then turn that loop with run_loop_until until the callback has counted the change.
TEST(IsWatchedName, LetterCaseCountsOnlyOffWindows) {
  struct Case {
    Platform platform;
    const char* reported;
    bool want;
  };
  const Case cases[] = {
      {Platform::windows, "Plan.tkwl", true},      {Platform::windows, "PLAN.TKWL", true},
      {Platform::windows, "Plan.tkwl.tmp", false}, {Platform::other, "Plan.tkwl", true},
      {Platform::other, "plan.tkwl", false},       {Platform::macos, "Plan 1.tkwl", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported);
    EXPECT_EQ(c.want, is_watched_name(c.platform, "Plan.tkwl", c.reported));
  }
}

// Runs the thread's GLib main loop until `done` or ten seconds have passed.
bool run_loop_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    // FALSE keeps the call from blocking when no event is ready, so the deadline is still looked
    // at; the short sleep keeps the loop from spinning.
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  // Asked once more, so a report that came in the last turn before the deadline still counts.
  return done();
}

TEST(WatchFile, ReportsEachKindOfChangeOnceItSettles) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
  };
  const Case cases[] = {
      {"replaced through a temporary file",
       [](const fs::path& file) { write_file_atomically(file, "{\"tasks\": []}"); }},
      {"written in place", [](const fs::path& file) { std::ofstream(file, std::ios::app) << " "; }},
      {"deleted", [](const fs::path& file) { fs::remove(file); }},
      {"renamed away",
       [](const fs::path& file) { fs::rename(file, file.parent_path() / "b.tkwl"); }},
      {"made anew",
       [](const fs::path& file) {
         fs::remove(file);
         testing::put_file(file, "{}");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    const fs::path file = folder.path() / "a.tkwl";
    testing::put_file(file, "{}");
    int reported = 0;
    std::unique_ptr<FileWatch> watch = watch_file(file, [&] { ++reported; });
    c.change(file);
    // Asks for at least one report, not exactly one.
    EXPECT_TRUE(run_loop_until([&] { return reported > 0; }));
  }
}

TEST(WatchFile, TheCallbackMayReplaceItsOwnWatch) {
  TempDir folder;
  const fs::path first = folder.path() / "a.tkwl";
  const fs::path second = folder.path() / "b.tkwl";
  testing::put_file(first, "{}");
  testing::put_file(second, "{}");
  // Declared empty first because the callback below captures it by reference and assigns to it.
  std::unique_ptr<FileWatch> watch;
  int reported = 0;
  watch = watch_file(first, [&] {
    ++reported;
    // The assignment destroys the watch whose callback is running, so it comes last here.
    watch = watch_file(second, [&] { ++reported; });
  });
  fs::remove(first);
  ASSERT_TRUE(run_loop_until([&] { return reported == 1; }));
  fs::remove(second);
  // The first watch is gone by now, so the count can go from 1 to 2 only through the one on
  // b.tkwl.
  EXPECT_TRUE(run_loop_until([&] { return reported == 2; }));
}

}  // namespace
}  // namespace tickwell
