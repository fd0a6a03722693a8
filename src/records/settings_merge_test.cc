// Settings written by two processes: what each changed is kept.
#include "records/settings_merge.h"

#include <gtest/gtest.h>

#include "records/records_test_support.h"
#include "storage/paths.h"
#include "storage/test_support.h"

namespace tickwell {
namespace {

using testing::TempDir;

// The other process's changes are in disk and this one's in ours; base is the state both started
// from.
TEST(MergeSettings, EachSideKeepsWhatItChanged) {
  Settings base = default_settings();
  Settings disk = base;  // the other process switched to dark and ran the migration
  disk.theme = "dark";
  disk.migration_complete = true;
  Settings ours = base;  // this one shows shortcuts and set the status theme
  ours.show_shortcuts = true;
  ours.status_theme = "dos-green";

  const Settings merged = merge_settings(base, disk, ours);
  EXPECT_EQ("dark", merged.theme);
  EXPECT_TRUE(merged.migration_complete);
  EXPECT_TRUE(merged.show_shortcuts);
  EXPECT_EQ("dos-green", merged.status_theme);

  // The same setting changed on both sides: this process's value.
  ours.theme = "light";
  // With base at dark, our light counts as a change made here and wins. Had base stayed at light,
  // ours would equal it and the file's dark would be kept.
  base.theme = "dark";
  EXPECT_EQ("light", merge_settings(base, disk, ours).theme);
}

// The files must really exist, because merge_settings normalises a changed list against the native
// file system.
TEST(MergeSettings, RecentListKeepsTheOtherProcessEntries) {
  TempDir tmp;
  auto file = [&](const char* name) {
    const std::string path = path_text(tmp.path() / name);
    testing::put_file(path, "{}");
    return path;
  };
  const std::string a = file("a.tkwl"), b = file("b.tkwl"), c = file("c.tkwl"), d = file("d.tkwl");
  const std::string gone = path_text(tmp.path() / "gone.tkwl");

  struct Case {
    const char* name;
    std::vector<std::string> base, disk, ours, want;
  };
  // In the third case the backward walk over {b, a} takes a as base's tail and stops at b, which
  // base holds after a. So b counts as put in front, and b, c, a, b, a loses its repeats to give
  // {b, c, a}.
  const Case cases[] = {
      {"unchanged here: the file's list", {a, b}, {c, a, b}, {a, b}, {c, a, b}},
      {"opened here, opened there", {a, b}, {c, a, b}, {d, a, b}, {d, c, a, b}},
      {"reopened here what the other put first", {a, b}, {c, a, b}, {b, a}, {b, c, a}},
      {"the same path twice, or gone, drops out", {a}, {a, gone}, {c, a}, {c, a}},
      {"the file lost its list", {a, b}, {}, {c, a, b}, {c, a, b}},
      {"several put in front here", {a}, {d, a}, {b, c, a}, {b, c, d, a}},
  };
  for (const Case& c_ : cases) {
    SCOPED_TRACE(c_.name);
    // The three records start equal, so the recent list is the only setting that can differ.
    Settings base = default_settings(), disk = base, ours = base;
    base.recent_files = c_.base;
    disk.recent_files = c_.disk;
    ours.recent_files = c_.ours;
    EXPECT_EQ(c_.want, merge_settings(base, disk, ours).recent_files);
  }
}

}  // namespace
}  // namespace tickwell
