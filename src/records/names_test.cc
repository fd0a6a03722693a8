// Checklist names, safe file names and unique checklist paths.
#include "records/names.h"

#include <gtest/gtest.h>

#include "storage/file_names.h"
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
    EXPECT_EQ(c.want, safe_checklist_filename(PathStyle::posix, c.name));
    EXPECT_EQ(c.want, safe_checklist_filename(PathStyle::windows, c.name));
  }
}

// A name Windows keeps for a device would open the device, not a file: it
// gets a "_" after the device's word there, and only there.
TEST(SafeChecklistFilename, DeviceNamesOnWindows) {
  struct Case {
    const char* name;
    const char* windows;
    const char* posix;
  };
  const Case cases[] = {
      {"CON", "CON_", "CON"},
      {"con", "con_", "con"},
      {"nul.txt", "nul_.txt", "nul.txt"},
      {"Aux .plan", "Aux_ .plan", "Aux .plan"},
      {"COM1", "COM1_", "COM1"},
      {"lpt9.", "lpt9_", "lpt9"},
      {"  PRN  ", "PRN_", "PRN"},
      {"CON: notes", "CON notes", "CON notes"},  // no longer a device's name
      {"Console", "Console", "Console"},
      {"COM10", "COM10", "COM10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string windows = safe_checklist_filename(PathStyle::windows, c.name);
    EXPECT_EQ(c.windows, windows);
    EXPECT_EQ("", file_name_problem(PathStyle::windows, windows + CHECKLIST_EXTENSION));
    EXPECT_EQ(c.posix, safe_checklist_filename(PathStyle::posix, c.name));
  }
  TempDir tmp;
  const auto path = resolve_unique_checklist_path(PathStyle::windows, tmp.path(), "con", {});
  EXPECT_EQ("con_.tkwl", path_text(path.filename()));
  EXPECT_EQ("con_", name_for_file_stem("con", "con_"));
}

TEST(FitFileNameStem, CutsWhereACharacterEnds) {
  struct Case {
    const char* stem;
    const char* want;  // with room for 10 bytes
  };
  const Case cases[] = {
      {"abcdefghij", "abcdefghij"},
      {"abcdefghijk", "abcdefghij"},
      {"abcdefgh \xC3\xA9", "abcdefgh"},  // the space left at the end goes
      {"abcdefg...xyz", "abcdefg"},       // and full stops
      {"..........x", "Checklist"},       // nothing left
      {"abcdefgh"
       "e\xCC\x81",
       "abcdefgh"},                                              // e and its accent stay together
      {"ab\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", "ab"},  // an emoji of two people
      {"abcdefgh\xED\xA0\x80", "abcdefgh"},  // a lone surrogate is one character
      // One character longer than the room is cut between its code points.
      {"e\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81", "e\xCC\x81\xCC\x81\xCC\x81\xCC\x81"},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.stem);
    EXPECT_EQ(c.want, fit_file_name_stem(c.stem, 10));
  }
}

// A name longer than a file name may be gives a file that can be made, with
// its duplicate index kept whole.
TEST(ResolveUniqueChecklistPath, LongNamesAreCutToFit) {
  TempDir tmp;
  const std::string latin(300, 'a');
  std::string kana;
  for (int i = 0; i < 100; ++i) kana += "\xE3\x81\x82";
  for (const std::string& name : {latin, kana}) {
    SCOPED_TRACE(name.substr(0, 3));
    const auto first = resolve_unique_checklist_path(tmp.path(), name);
    const std::string file = path_text(first.filename());
    EXPECT_LE(file.size(), MAX_FILE_NAME_BYTES);
    // On Windows the whole path stays within its limit too.
    const std::size_t room =
        file_name_room(native_path_style(), path_text(resolved_path(tmp.path())));
    EXPECT_LE(utf16_length(file), room);
    EXPECT_TRUE(file.size() > MAX_FILE_NAME_BYTES - 3 || utf16_length(file) + 3 > room) << file;
    EXPECT_EQ(0u, name.rfind(path_text(first.stem()), 0)) << "not a beginning of the name";
    testing::put_file(first, "{}");
    ASSERT_TRUE(std::filesystem::exists(first));
    const auto second = resolve_unique_checklist_path(tmp.path(), name);
    EXPECT_LE(path_text(second.filename()).size(), MAX_FILE_NAME_BYTES);
    EXPECT_TRUE(path_text(second.stem()).ends_with(" 1")) << second;
    testing::put_file(second, "{}");
    ASSERT_TRUE(std::filesystem::exists(second));
    EXPECT_EQ(first, resolve_unique_checklist_path(tmp.path(), name, first));
    // The checklist keeps the whole name, with the duplicate index.
    EXPECT_EQ(name, name_for_file_stem(name, path_text(first.stem())));
    EXPECT_EQ(name + " 1", name_for_file_stem(name, path_text(second.stem())));
  }
  // A name that fits takes its file's stem, as before.
  EXPECT_EQ("Q3 plans 2", name_for_file_stem("Q3: plans?", "Q3 plans 2"));
  EXPECT_EQ("Q3 plans", name_for_file_stem("Q3: plans?", "Q3 plans"));
}

// On Windows a path longer than its limit cannot be opened by most programs
// (nor, without a setting most systems lack, by this one): a name is cut
// shorter where the folder leaves less room, and keeps the whole name.
TEST(ResolveUniqueChecklistPath, WindowsPathsStayWithinTheirLimit) {
  TempDir tmp;
  const std::filesystem::path deep = tmp.path() / std::string(60, 'f') / std::string(60, 'g');
  const std::string folder = path_text(resolved_path(tmp.path())) + "/" + std::string(60, 'f') +
                             "/" + std::string(60, 'g');
  const std::size_t room = file_name_room(PathStyle::windows, folder);
  ASSERT_LT(room, 130u) << "the temporary folder's path is too short to show the limit";
  ASSERT_GT(room, 20u) << "the temporary folder's path is too long for this test";
  std::string rockets;  // two UTF-16 units each
  for (int i = 0; i < 80; ++i) rockets += "ð";
  for (const std::string& name : {std::string(300, 'a'), rockets}) {
    SCOPED_TRACE(name.substr(0, 4));
    const auto first = resolve_unique_checklist_path(PathStyle::windows, deep, name, {});
    const std::string file = path_text(first.filename());
    EXPECT_LE(utf16_length(file), room);
    EXPECT_GE(utf16_length(file) + 2, room) << "cut shorter than it had to be";
    EXPECT_EQ(name, name_for_file_stem(name, path_text(first.stem())));
    testing::put_file(first, "{}");
    const auto second = resolve_unique_checklist_path(PathStyle::windows, deep, name, {});
    EXPECT_LE(utf16_length(path_text(second.filename())), room);
    EXPECT_TRUE(path_text(second.stem()).ends_with(" 1")) << second;
    EXPECT_EQ(name + " 1", name_for_file_stem(name, path_text(second.stem())));
  }
  // Elsewhere only the file name's own limit counts (a path that a real
  // Windows would refuse is not made there).
  if (native_platform() != Platform::windows) {
    const auto posix =
        resolve_unique_checklist_path(PathStyle::posix, deep, std::string(300, 'b'), {});
    EXPECT_EQ(MAX_FILE_NAME_BYTES, path_text(posix.filename()).size());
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
  // Through ".." and through a symbolic link (Windows lets only a
  // privileged user make one).
  std::filesystem::create_directories(folder / "sub");
  EXPECT_EQ(folder / "Groceries 1.tkwl",
            resolve_unique_checklist_path(folder, "Groceries",
                                          folder / "sub" / ".." / "Groceries 1.tkwl"));
  if (native_platform() != Platform::windows) {
    std::filesystem::create_directory_symlink(folder, folder / "link");
    EXPECT_EQ(
        folder / "Groceries 1.tkwl",
        resolve_unique_checklist_path(folder, "Groceries", folder / "link" / "Groceries 1.tkwl"));
  }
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
              std::string(e.what()).find(path_text(tmp.path() / "file" / "sub")));
  }
}

TEST(UniqueChecklistPath, InTheChecklistsFolder) {
  TempDir tmp;
  testing::ScopedEnv home("HOME", path_text(tmp.path()));
  testing::ScopedEnv data("XDG_DATA_HOME", path_text(tmp.path() / "data"));
  const auto path = unique_checklist_path("Trip: day 1");
  EXPECT_EQ("Trip day 1.tkwl", path_text(path.filename()));
  EXPECT_EQ(checklist_documents_dir(), path.parent_path());
  EXPECT_TRUE(std::filesystem::is_directory(path.parent_path()));
}

}  // namespace
}  // namespace tickwell
