// The service's file helpers: name order per platform, time order, listing, copies.
#include "service/checklist_files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "service/service_test_support.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;
using testing::write_text;

// Checks name order, listing, time order and copying. Name order is checked on strings alone, from
// a table with a row per platform, while the other tests run on real files they write below the
// fixture's root. Times are set by hand before ordering or copying, so the results do not hang on
// how fast the files were written.
TEST(FileNameBefore, CaseOnlyCountsOffWindows) {
  struct Case {
    Platform platform;
    std::vector<std::string> names;
    std::vector<std::string> sorted;
  };
  // Off Windows "B" (0x42) comes before "a" (0x61). On Windows case is ignored outside ASCII too:
  // the capital E acute follows the small e grave, although its byte 0x89 is below 0xA8.
  const Case cases[] = {
      {Platform::other,
       {"b.tkwl", "B.tkwl", "a.tkwl", "\xc3\xa9.tkwl"},
       {"B.tkwl", "a.tkwl", "b.tkwl", "\xc3\xa9.tkwl"}},
      {Platform::windows,
       {"b.tkwl", "C.tkwl", "a.tkwl", "\xc3\x89.tkwl", "\xc3\xa8.tkwl"},
       {"a.tkwl", "b.tkwl", "C.tkwl", "\xc3\xa8.tkwl", "\xc3\x89.tkwl"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.platform));
    std::vector<std::string> names = c.names;
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
      return file_name_before(c.platform, a, b);
    });
    EXPECT_EQ(c.sorted, names);
  }
}

class ChecklistFilesTest : public testing::ServiceTest {};

TEST_F(ChecklistFilesTest, ListsChecklistFilesOfAnyKind) {
  EXPECT_TRUE(list_checklist_files(root / "missing").empty());
  write_text(root / "f/a.tkwl", "");
  write_text(root / "f/notes.txt", "");
  write_text(root / "f/b.TKWL", "");
  // A folder counts by its name alone, while deep.tkwl below must stay out because the listing
  // does not descend.
  fs::create_directories(root / "f/folder.tkwl");
  write_text(root / "f/sub/deep.tkwl", "");
  std::vector<std::string> names;
  for (const fs::path& p : list_checklist_files(root / "f")) {
    names.push_back(path_text(p.filename()));
  }
  std::sort(names.begin(), names.end());
  // The ending's letter case counts except on Windows.
  std::vector<std::string> want = {"a.tkwl", "folder.tkwl"};
  // The names are in byte order by now, so "b.TKWL" belongs between the two others.
  if (is_checklist_file_name(native_platform(), "b.TKWL")) want.insert(want.begin() + 1, "b.TKWL");
  EXPECT_EQ(want, names);
}

TEST_F(ChecklistFilesTest, NewestFirstKeepsTiesAndPutsMissingLast) {
  const fs::file_time_type t = fs::file_time_type::clock::now() - std::chrono::hours(1);
  const std::vector<std::pair<const char*, int>> files = {{"x", 0}, {"y", 5}, {"z", 0}};
  std::vector<fs::path> paths;
  for (const auto& [name, later] : files) {
    write_text(root / name, "");
    fs::last_write_time(root / name, t + std::chrono::seconds(later));
    paths.push_back(root / name);
  }
  // Put in front so that its place at the end must come from its time of 0, not from the order
  // given.
  paths.insert(paths.begin(), root / "gone");
  order_newest_first(paths);
  EXPECT_EQ((std::vector<fs::path>{root / "y", root / "x", root / "z", root / "gone"}), paths);
  EXPECT_EQ(0, modification_time_ns(root / "gone"));
}

TEST_F(ChecklistFilesTest, CopyKeepsTheTimeOrNamesWhatFailed) {
  write_text(root / "from.tkwl", "bytes");
  testing::set_age(root / "from.tkwl", 7);
  copy_file_keeping_time(root / "from.tkwl", root / "to/copy.tkwl");
  EXPECT_EQ("bytes", testing::read_text(root / "to/copy.tkwl"));
  EXPECT_EQ(fs::last_write_time(root / "from.tkwl"), fs::last_write_time(root / "to/copy.tkwl"));
  try {
    copy_file_keeping_time(root / "absent.tkwl", root / "to/other.tkwl");
    ADD_FAILURE() << "copied a missing file";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find((root / "absent.tkwl").string()));
  }
  // A failed copy must leave no target file behind.
  EXPECT_FALSE(fs::exists(root / "to/other.tkwl"));
}

}  // namespace
}  // namespace tickwell
