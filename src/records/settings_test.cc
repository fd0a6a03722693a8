// The settings record, the recent-documents list and settings.json.
#include "records/settings.h"

#include <gtest/gtest.h>

#include <set>

#include "records/records_test_support.h"
#include "records/values.h"
#include "storage/paths.h"
#include "storage/test_support.h"

namespace tickwell {
namespace {

using testing::TempDir;

// The parse result is used without a check, so the text must be valid JSON.
Json parsed(const std::string& text) { return *parse_record_text(text); }

// The exact text of a saved default record: two-space indent, keys in the order of SETTINGS_KEYS
// and no line break at the end. It goes through with_native_lines before it is compared with a
// file.
constexpr const char* DEFAULTS_FILE = R"({
  "theme": "light",
  "focusMode": false,
  "showShortcuts": false,
  "showStatus": true,
  "statusTheme": "paper-light",
  "welcomeHintShown": false,
  "recentFiles": [],
  "migrationComplete": false,
  "pendingLaunchDocument": ""
})";

// Each input is read into a record and written out again, so a case covers both the reader and the
// writer of a key.
TEST(SanitizeSettings, FieldRules) {
  struct Case {
    const char* input;
    const char* want;  // compact settings
  };
  const char* defaults =
      R"({"theme":"light","focusMode":false,"showShortcuts":false,"showStatus":true,"statusTheme":"paper-light","welcomeHintShown":false,"recentFiles":[],"migrationComplete":false,"pendingLaunchDocument":""})";
  // A wrong type or spelling falls back to the default for the choices and the launch document,
  // while the switches go by truthiness: "no" and [0] turn a setting on, 0 turns it off. A null
  // showStatus counts as missing and so stays on, and focusMode is not read at all.
  const Case cases[] = {
      {"[1]", defaults},
      {"\"x\"", defaults},
      {"{}", defaults},
      {R"({"focusMode": true, "extra": 1})", defaults},
      {R"({"theme": "Dark"})", defaults},
      {R"({"theme": 1})", defaults},
      {R"({"theme": ["dark"]})", defaults},
      {R"({"statusTheme": "DOS-GREEN"})", defaults},
      {R"({"statusTheme": 3})", defaults},
      {R"({"pendingLaunchDocument": 5})", defaults},
      {R"({"showStatus": null})", defaults},
      {R"({"theme": "dark", "statusTheme": "dos-green"})",
       R"({"theme":"dark","focusMode":false,"showShortcuts":false,"showStatus":true,"statusTheme":"dos-green","welcomeHintShown":false,"recentFiles":[],"migrationComplete":false,"pendingLaunchDocument":""})"},
      {R"({"showStatus": false})",
       R"({"theme":"light","focusMode":false,"showShortcuts":false,"showStatus":false,"statusTheme":"paper-light","welcomeHintShown":false,"recentFiles":[],"migrationComplete":false,"pendingLaunchDocument":""})"},
      {R"({"showStatus": 0})",
       R"({"theme":"light","focusMode":false,"showShortcuts":false,"showStatus":false,"statusTheme":"paper-light","welcomeHintShown":false,"recentFiles":[],"migrationComplete":false,"pendingLaunchDocument":""})"},
      {R"({"showStatus": "no", "showShortcuts": "no", "welcomeHintShown": 1, "migrationComplete": [0], "pendingLaunchDocument": "  "})",
       R"({"theme":"light","focusMode":false,"showShortcuts":true,"showStatus":true,"statusTheme":"paper-light","welcomeHintShown":true,"recentFiles":[],"migrationComplete":true,"pendingLaunchDocument":"  "})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // Comparing text rather than records also checks the order of the keys.
    EXPECT_EQ(c.want, coerce_text(settings_to_json(sanitize_settings(parsed(c.input)))));
  }
  EXPECT_EQ(default_settings(), sanitize_settings(parsed("{}")));
}

// A fake system for the recent list: a set of existing paths and fixed homes.
struct FakeSystem {
  // Looked up by exact text, so an entry is found only if it was normalised to precisely this
  // spelling.
  std::set<std::string> existing;
  // The first function gives the current user's home, for "~"; the second gives a named user's,
  // for "~ann". Other names have no home.
  HomeLookup home{[] { return std::optional<std::string>("/home/me"); },
                  [](std::string_view user) -> std::optional<std::string> {
                    if (user == "ann") return "/home/ann";
                    return std::nullopt;
                  }};
  // The rules point at this object's home and capture this, so the FakeSystem must outlive them.
  RecentFileRules rules(PathStyle style) {
    return {style, &home, [this](const std::string& p) { return existing.count(p) > 0; }};
  }
};

TEST(NormalizeRecentFiles, EntriesRules) {
  FakeSystem fake;
  // The literal is split after \x9F because a hex escape would otherwise take in the "e" that
  // follows.
  fake.existing = {"/a/x.tkwl", "/home/me/y.tkwl", "/home/ann/z.tkwl",
                   "/a/Stra\xC3\x9F"
                   "e.tkwl"};
  // "/a//x.tkwl/" loses its extra slashes and "/a/X.TKWL" then repeats it. "~bob" has no home, and
  // "/gone.tkwl" does not exist. "STRASSE" repeats "Straße" because case folding turns ß into ss,
  // and the last entry repeats the expanded "~/y.tkwl".
  const Json input = parsed(R"([
      "/a//x.tkwl/", "/a/X.TKWL", 5, "", "   ", null, "/gone.tkwl", "~/y.tkwl", "~ann/z.tkwl",
      "~bob/z.tkwl", "/a/Stra\u00dfe.tkwl", "/a/STRASSE.tkwl", "/home/me/y.tkwl"])");
  EXPECT_EQ((std::vector<std::string>{"/a/x.tkwl", "/home/me/y.tkwl", "/home/ann/z.tkwl",
                                      "/a/Stra\xC3\x9F"
                                      "e.tkwl"}),
            normalize_recent_files(input, fake.rules(PathStyle::posix)));
  // An object is not a list, even when its member names an existing file.
  EXPECT_TRUE(normalize_recent_files(parsed(R"({"a": "/a/x.tkwl"})"), fake.rules(PathStyle::posix))
                  .empty());
}

TEST(NormalizeRecentFiles, WindowsSeparators) {
  FakeSystem fake;
  fake.existing = {"C:\\Users\\me\\a.tkwl"};
  // The first entry becomes the existing path once its slashes are turned and the double one is
  // collapsed. The second differs from it only in letter case, so it drops out.
  EXPECT_EQ(std::vector<std::string>{"C:\\Users\\me\\a.tkwl"},
            normalize_recent_files(parsed(R"(["C:/Users/me//a.tkwl", "c:\\users\\ME\\A.tkwl"])"),
                                   fake.rules(PathStyle::windows)));
}

TEST(NormalizeRecentFiles, KeepsTheFirstTwelve) {
  FakeSystem fake;
  Json input = Json::array();
  std::vector<std::string> want;
  // All 20 files exist, so the limit alone decides: 0 to 11 stay and 12 to 19 are cut.
  for (int i = 0; i < 20; ++i) {
    const std::string path = "/f/" + std::to_string(i) + ".tkwl";
    fake.existing.insert(path);
    input.push_back(path);
    if (i < MAX_RECENT_DOCUMENTS) want.push_back(path);
  }
  EXPECT_EQ(want, normalize_recent_files(input, fake.rules(PathStyle::posix)));
}

TEST(NormalizeRecentFiles, NativeFileSystem) {
  TempDir tmp;
  const std::string lower = path_text(tmp.path() / "case.tkwl");
  const std::string upper = path_text(tmp.path() / "CASE.tkwl");
  testing::put_file(lower, "{}");
  testing::put_file(upper, "{}");  // a second file on a case-sensitive system
  // A folder passes too: the existence test does not ask for a regular file.
  const std::string folder = path_text(tmp.path());
  // With HOME set here, "~/case.tkwl" names case.tkwl once more and drops out as a repeat.
  testing::ScopedEnv home("HOME", folder);
  // A NUL cuts the path short for the system, which would find case.tkwl.
  const std::string nul_tail = lower + std::string("\0junk", 5);
  // nul_tail comes first, so accepting it would show at the front of the result. The upper-case
  // name is dropped even where it is a file of its own, since it folds to the same key as the
  // lower one.
  Json input = Json::array(
      {nul_tail, lower, upper, folder, path_text(tmp.path() / "gone.tkwl"), "~/case.tkwl"});
  EXPECT_EQ((std::vector<std::string>{lower, folder}), normalize_recent_files(input));
  EXPECT_EQ((std::vector<std::string>{lower}), prepend_recent_file({nul_tail}, lower));
}

TEST(PrependRecentFile, MovesToTheFrontAndCaps) {
  TempDir tmp;
  std::vector<std::string> list;
  // Fills the list to its limit with existing files, so any entry that goes missing below was
  // pushed out or matched, not lost for want of a file.
  for (int i = 0; i < MAX_RECENT_DOCUMENTS; ++i) {
    list.push_back(path_text(tmp.path() / (std::to_string(i) + ".tkwl")));
    testing::put_file(list.back(), "{}");
  }
  // The path put in front is not tested for existence, only the old entries are.
  const std::string fresh = path_text(tmp.path() / "new.tkwl");  // no file there
  std::vector<std::string> got = prepend_recent_file(list, fresh);
  ASSERT_EQ(static_cast<std::size_t>(MAX_RECENT_DOCUMENTS), got.size());
  EXPECT_EQ(fresh, got[0]);
  // The new path takes one of the 12 places, so the oldest entry falls off the end.
  EXPECT_EQ(std::vector<std::string>(list.begin(), list.end() - 1),
            std::vector<std::string>(got.begin() + 1, got.end()));

  // The same path in other letter case moves to the front, written as given.
  std::string shouted = list[5];
  shouted.replace(shouted.size() - 4, 4, "TKWL");
  // The old spelling of entry 5 makes way for the new one, so the count is again 12 and no other
  // entry is pushed out.
  got = prepend_recent_file(list, shouted);
  EXPECT_EQ(shouted, got[0]);
  EXPECT_EQ(static_cast<std::size_t>(MAX_RECENT_DOCUMENTS), got.size());
  EXPECT_EQ(got.end(), std::find(got.begin(), got.end(), list[5]));

  // Entries whose files are gone are dropped; "~" is not expanded for them.
  std::filesystem::remove(list[1]);
  got = prepend_recent_file({list[0], list[1], "~/0.tkwl"}, fresh);
  EXPECT_EQ((std::vector<std::string>{fresh, list[0]}), got);
}

// A text with the system's line ending in place of each "\n".
std::string with_native_lines(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += line_ending(native_platform());
    } else {
      out += c;
    }
  }
  return out;
}

TEST(SettingsFile, ReadsWritesAndFallsBack) {
  TempDir tmp;
  const auto path = tmp.path() / "data" / "settings.json";
  // Neither the file nor its folder has been made by the test yet, and loading still gives the
  // defaults.
  EXPECT_EQ(default_settings(), load_settings_file(path));
  save_settings_file(path, default_settings());
  EXPECT_EQ(with_native_lines(DEFAULTS_FILE), testing::file_text(path));

  // The path as a JSON string: a Windows path holds backslashes.
  testing::put_file(path, R"({"focusMode": true, "theme": "dark", "recentFiles": [)" +
                              Json(path_text(path)).dump() + "]}");
  Settings settings = load_settings_file(path);
  // The file says true, but the key has no reader, so the default stands.
  EXPECT_FALSE(settings.focus_mode);
  EXPECT_EQ("dark", settings.theme);
  // The settings file lists itself, which is a simple way to name a path that exists.
  EXPECT_EQ(std::vector<std::string>{path_text(path)}, settings.recent_files);
  save_settings_file(path, settings);
  EXPECT_EQ(settings, load_settings_file(path));
  EXPECT_NE(std::string::npos,
            testing::file_text(path).find(with_native_lines("\"recentFiles\": [\n    \"")));

  // Empty text, an array at the top level, a trailing comma and a byte order mark each make the
  // whole file count as unreadable or empty of settings. The theme before the trailing comma is
  // not rescued.
  for (const char* broken : {"", "[1, 2]", "{\"theme\": \"dark\",}", "\xEF\xBB\xBF{}"}) {
    SCOPED_TRACE(broken);
    testing::put_file(path, broken);
    EXPECT_EQ(default_settings(), load_settings_file(path));
    EXPECT_EQ(broken, testing::file_text(path));  // left as it was
  }
}

// Naming the platform lets this run on any system. The path needs no file, because writing the
// record does not normalise the list. Four backslashes in the literal stand for two in the file,
// the JSON escape of one in the path.
TEST(SettingsFile, WindowsBackslashesAreDoubled) {
  Settings settings;
  settings.recent_files = {"C:\\Users\\me\\a.tkwl"};
  EXPECT_NE(std::string::npos,
            format_record(settings_to_json(settings), Platform::windows)
                .find("\"recentFiles\": [\r\n    \"C:\\\\Users\\\\me\\\\a.tkwl\"\r\n  ],"));
}

}  // namespace
}  // namespace tickwell
