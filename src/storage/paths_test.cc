// The path text rules of both styles and home expansion with a fake lookup.
#include "storage/paths.h"

#include <gtest/gtest.h>

#include <map>

namespace tickwell {
namespace {

// The style is an argument of the functions under test, so the rules of both systems are checked
// on whichever one runs the tests.
constexpr PathStyle POSIX = PathStyle::posix;
constexpr PathStyle WINDOWS = PathStyle::windows;

TEST(NormalizePathText, BothStyles) {
  struct Case {
    PathStyle style;
    const char* text;
    const char* want;
  };
  // ".." is kept because removing "a/.." by text would be wrong where a is a link. On POSIX
  // exactly two leading slashes are kept, while three shrink to one. On Windows "C:" and "c:\"
  // stay distinct, since the first means the current folder of that drive.
  const Case cases[] = {
      {POSIX, "", "."},
      {POSIX, ".", "."},
      {POSIX, "./a", "a"},
      {POSIX, "a//b///c", "a/b/c"},
      {POSIX, "a/./b/", "a/b"},
      {POSIX, "/a/../b/..", "/a/../b/.."},
      {POSIX, "/", "/"},
      {POSIX, "//srv//x/", "//srv/x"},
      {POSIX, "///a", "/a"},
      {POSIX, "a\\b", "a\\b"},
      {WINDOWS, "a/b", "a\\b"},
      {WINDOWS, "C:/x//y/./", "C:\\x\\y"},
      {WINDOWS, "C:", "C:"},
      {WINDOWS, "C:.", "C:"},
      {WINDOWS, "c:\\", "c:\\"},
      {WINDOWS, "C:\\\\a", "C:\\a"},
      {WINDOWS, "//server/share//x", "\\\\server\\share\\x"},
      {WINDOWS, "\\\\server\\share\\", "\\\\server\\share"},
      {WINDOWS, "\\\\\\a", "\\a"},
      {WINDOWS, "..\\a\\.\\", "..\\a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.want, normalize_path_text(c.style, c.text));
  }
}

TEST(PathsEqual, LetterCaseCountsOnlyOffWindows) {
  struct Case {
    PathStyle style;
    const char* a;
    const char* b;
    bool want;
  };
  // Paths are compared in normalized form: "/a/b/" and "/a//b" both become "/a/b". Windows folding
  // reaches beyond ASCII, and text that is not valid UTF-8 still has its ASCII letters folded.
  const Case cases[] = {
      {POSIX, "/a/B", "/a/b", false},
      {POSIX, "/a/b/", "/a//b", true},
      {POSIX, "a", "./a", true},
      {WINDOWS, "C:\\Users\\A.tkwl", "c:/users/a.TKWL", true},
      {WINDOWS, "C:\\\xc3\x84rger", "c:\\\xc3\xa4rger", true},  // Ä and ä
      {WINDOWS, "C:\\a", "C:\\b", false},
      {WINDOWS, "\xff\\A", "\xff\\a", true},  // not UTF-8: ASCII letters still fold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(c.want, paths_equal(c.style, c.a, c.b));
  }
}

TEST(PathParts, NameParentAndStem) {
  struct Case {
    PathStyle style;
    const char* path;
    const char* name;
    const char* parent;
    const char* stem;
  };
  // The stem ends at the last dot, so "a.b.c" gives "a.b", but a leading dot (".plan") or a final
  // one ("a.") starts no extension. A bare name has an empty parent. The parent of "C:\x" keeps
  // its backslash, because "C:" alone would be a different place.
  const Case cases[] = {
      {POSIX, "/a/b.tkwl", "b.tkwl", "/a", "b"},
      {POSIX, "a", "a", "", "a"},
      {POSIX, "/", "", "/", ""},
      {POSIX, "a/b/", "b", "a", "b"},
      {POSIX, "/x/.plan", ".plan", "/x", ".plan"},
      {POSIX, "a.", "a.", "", "a."},
      {POSIX, "a.b.c", "a.b.c", "", "a.b"},
      {POSIX, "dir.d/name", "name", "dir.d", "name"},
      {POSIX, "..", "..", "", ".."},
      {POSIX, "a\\b.c", "a\\b.c", "", "a\\b"},
      {WINDOWS, "C:\\x\\n.tkwl", "n.tkwl", "C:\\x", "n"},
      {WINDOWS, "C:\\x", "x", "C:\\", "x"},
      {WINDOWS, "C:/d.e/f", "f", "C:\\d.e", "f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.name, file_name_text(c.style, c.path));
    EXPECT_EQ(c.parent, parent_path_text(c.style, c.path));
    EXPECT_EQ(c.stem, path_stem(c.style, c.path));
  }
}

TEST(ChecklistFileName, ExtensionCaseOnlyIgnoredOnWindows) {
  struct Case {
    Platform platform;
    const char* name;
    bool want;
  };
  // The dot is part of the extension, so "tkwl" alone does not match. macOS counts letter case
  // here as strictly as other systems do.
  const Case cases[] = {
      {Platform::windows, "a.TKWL", true},    {Platform::other, "a.TKWL", false},
      {Platform::macos, "a.Tkwl", false},     {Platform::macos, "a.tkwl", true},
      {Platform::other, "a.tkwl.bak", false}, {Platform::windows, "a.tkw", false},
      {Platform::other, "tkwl", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.want, is_checklist_file_name(c.platform, c.name));
  }
}

TEST(LineEnding, CrLfOnlyOnWindows) {
  EXPECT_EQ("\r\n", line_ending(Platform::windows));
  EXPECT_EQ("\n", line_ending(Platform::macos));
  EXPECT_EQ("\n", line_ending(Platform::other));
}

// Both functions capture their data by value, so the lookup stays usable after the arguments are
// gone. The std::less<> comparison lets find() take a string_view without building a string.
HomeLookup fake_lookup(std::optional<std::string> current,
                       std::map<std::string, std::string, std::less<>> users) {
  return HomeLookup{[current] { return current; },
                    [users](std::string_view user) -> std::optional<std::string> {
                      auto it = users.find(user);
                      if (it == users.end()) return std::nullopt;
                      return it->second;
                    }};
}

TEST(ExpandHomeText, ReplacesFirstTildeComponent) {
  struct Case {
    PathStyle style;
    std::optional<std::string> home;
    const char* text;
    std::optional<std::string> want;
  };
  const std::optional<std::string> none;
  // An empty home counts as none, so "~" fails instead of becoming an empty path. "~bob" needs no
  // current home. Only the joint is tidied: "/home/me/" with "~/x" gives one slash, while the rest
  // of the text keeps its own separators, as in "C:\Users\me/x".
  const Case cases[] = {
      {POSIX, "/home/me", "~", "/home/me"},
      {POSIX, "/home/me", "~/x/y", "/home/me/x/y"},
      {POSIX, "/home/me/", "~/x", "/home/me/x"},
      {POSIX, "/", "~/x", "/x"},
      {POSIX, "/home/me", "~bob/x", "/home/bob/x"},
      {POSIX, "/home/me", "~nobody/x", none},
      {POSIX, none, "~/x", none},
      {POSIX, "", "~", none},
      {POSIX, none, "~bob", "/home/bob"},
      {POSIX, none, "a/~", "a/~"},
      {POSIX, none, "/~/x", "/~/x"},
      {POSIX, "/home/me", "~\\x", none},  // a user named "\x" on posix
      {WINDOWS, "C:\\Users\\me", "~\\x", "C:\\Users\\me\\x"},
      {WINDOWS, "C:\\Users\\me", "~bob\\x", "/home/bob\\x"},
      {WINDOWS, "C:\\Users\\me\\", "~/x", "C:\\Users\\me/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // "bob" is the only user known here, so any other name after the tilde has to give nullopt.
    const HomeLookup lookup = fake_lookup(c.home, {{"bob", "/home/bob"}});
    EXPECT_EQ(c.want, expand_home_text(c.style, c.text, lookup));
  }
}

}  // namespace
}  // namespace tickwell
