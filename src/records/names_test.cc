// Checklist names, safe file names and unique checklist paths.
#include "records/names.h"

#include <gtest/gtest.h>

#include "storage/locations.h"
#include "storage/test_support.h"

namespace tickwell {
namespace {

using testing::TempDir;

TEST(NormalizeChecklistName, Values) {
  struct Case {
    const char* json;  // nullptr: absent
    const char* want;
  };
  const Case cases[] = {
      {R"("  Weekly   plan ")", "Weekly plan"},
      {"\"\\tWeekly\\n\\r plan\"", "Weekly plan"},
      {"\"Weekly\\u00a0\\u3000plan\"", "Weekly plan"},
      {nullptr, "Checklist"},
      {"null", "Checklist"},
      {"false", "Checklist"},
      {"0", "Checklist"},
      {R"("")", "Checklist"},
      {"\" \\u2028 \"", "Checklist"},
      {"7", "7"},
      {"true", "true"},
      {R"("Caf\u00e9 \ud83d\ude80")", "Caf\xC3\xA9 \xF0\x9F\x9A\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json ? c.json : "absent");
    const std::optional<Json> value = c.json ? parse_record_text(c.json) : std::optional<Json>();
    EXPECT_EQ(c.want, normalize_checklist_name(value ? &*value : nullptr));
  }
  EXPECT_EQ("a b", normalize_checklist_name(std::string_view(" a \t b ")));
  EXPECT_EQ("Checklist", normalize_checklist_name(std::string_view("")));
}

TEST(SafeChecklistFilename, ReplacesAndTrims) {
  struct Case {
    const char* name;
    const char* want;
  };
  const Case cases[] = {
      {"Q3: plans?", "Q3 plans"},
      {"a/b\\c", "a b c"},
      {"notes...", "notes"},
      {"notes. . .", "notes"},
      {"...", "Checklist"},
      {".", "Checklist"},
      {".plan", ".plan"},
      {"Plan.tkwl", "Plan.tkwl"},
      {"<>:\"/\\|?*", "Checklist"},
      {"a\x01"
       "b\x7F"
       "c",
       "a b\x7F"
       "c"},
      {"  x  *  y  ", "x y"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.want, safe_checklist_filename(c.name));
  }
}

TEST(ResolveUniqueChecklistPath, LowestFreeIndex) {
  TempDir tmp;
  const auto folder = tmp.path() / "Tickwells";
  EXPECT_EQ(folder / "Groceries.tkwl", resolve_unique_checklist_path(folder, "Groceries"));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  testing::put_file(folder / "Groceries.tkwl", "{}");
  testing::put_file(folder / "Groceries 2.tkwl", "{}");
  EXPECT_EQ(folder / "Groceries 1.tkwl", resolve_unique_checklist_path(folder, "Groceries"));
  EXPECT_EQ(folder / "Groceries 1.tkwl", resolve_unique_checklist_path(folder, " Groceries?"));
  std::filesystem::create_directories(folder / "Groceries 1.tkwl");  // a folder takes the name
  EXPECT_EQ(folder / "Groceries 3.tkwl", resolve_unique_checklist_path(folder, "Groceries"));
  EXPECT_EQ(folder / "Plan.tkwl.tkwl", resolve_unique_checklist_path(folder, "Plan.tkwl"));
}

TEST(ResolveUniqueChecklistPath, TheCurrentFileMayKeepItsName) {
  TempDir tmp;
  const auto folder = tmp.path();
  testing::put_file(folder / "Groceries.tkwl", "{}");
  testing::put_file(folder / "Groceries 1.tkwl", "{}");
  EXPECT_EQ(folder / "Groceries.tkwl",
            resolve_unique_checklist_path(folder, "Groceries", folder / "Groceries.tkwl"));
  EXPECT_EQ(folder / "Groceries 1.tkwl",
            resolve_unique_checklist_path(folder, "Groceries", folder / "Groceries 1.tkwl"));
  // Through ".." and through a symbolic link.
  std::filesystem::create_directories(folder / "sub");
  std::filesystem::create_directory_symlink(folder, folder / "link");
  EXPECT_EQ(folder / "Groceries 1.tkwl",
            resolve_unique_checklist_path(folder, "Groceries",
                                          folder / "sub" / ".." / "Groceries 1.tkwl"));
  EXPECT_EQ(
      folder / "Groceries 1.tkwl",
      resolve_unique_checklist_path(folder, "Groceries", folder / "link" / "Groceries 1.tkwl"));
  // Letter case: another file here, the same file on Windows.
  testing::put_file(folder / "groceries.tkwl", "{}");
  EXPECT_EQ(folder / "Groceries 2.tkwl",
            resolve_unique_checklist_path(PathStyle::posix, folder, "Groceries",
                                          folder / "groceries.tkwl"));
  EXPECT_EQ(folder / "Groceries.tkwl",
            resolve_unique_checklist_path(PathStyle::windows, folder, "Groceries",
                                          folder / "groceries.tkwl"));
}

TEST(ResolveUniqueChecklistPath, FolderThatCannotBeCreated) {
  TempDir tmp;
  testing::put_file(tmp.path() / "file", "x");
  try {
    resolve_unique_checklist_path(tmp.path() / "file" / "sub", "x");
    ADD_FAILURE() << "expected a failure";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string::npos,
              std::string(e.what()).find((tmp.path() / "file" / "sub").string()));
  }
}

TEST(UniqueChecklistPath, InTheChecklistsFolder) {
  TempDir tmp;
  testing::ScopedEnv home("HOME", tmp.path().string());
  testing::ScopedEnv data("XDG_DATA_HOME", (tmp.path() / "data").string());
  const auto path = unique_checklist_path("Trip: day 1");
  EXPECT_EQ("Trip day 1.tkwl", path.filename().string());
  EXPECT_EQ(checklist_documents_dir(), path.parent_path());
  EXPECT_TRUE(std::filesystem::is_directory(path.parent_path()));
}

}  // namespace
}  // namespace tickwell
