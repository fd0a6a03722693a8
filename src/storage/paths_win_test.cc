// The Windows side of paths.h on a real file system: home folder, names in
// any script, file identity, reading, the crash-safe write and the guarded
// replace, and the removal of folder trees.
#include <gtest/gtest.h>

#include <algorithm>

#include "storage/paths.h"
#include "storage/temporary_files.h"
#include "storage/test_support.h"
#include "storage/tree_removal.h"

namespace tickwell {
namespace {

using testing::file_text;
using testing::put_file;
using testing::ScopedEnv;
using testing::TempDir;

// Exercises the path and file functions on real files, with each test that touches the disk
// working in its own TempDir. Writes go through write_file_atomically or
// replace_file_if_unchanged, and the stamps they return are compared with file_stamp to show that
// they describe the file now in place. Folder contents are compared as whole sorted lists, because
// directory iteration has no fixed order and a stray temporary file must fail the test. The
// before_replace hook plays a second writer inside a guarded replace, so the race is repeatable
// without threads.
std::vector<std::string> entries_of(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(path_text(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Windows keeps one read-only attribute rather than separate owner, group and other bits, so all
// three write bits are removed together.
void make_read_only(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

TEST(HomeDir, FromTheUserProfile) {
  // Fixes the profile, so the expected paths do not depend on the account running the test.
  ScopedEnv profile("USERPROFILE", "C:\\Users\\me");
  EXPECT_EQ(path_from_text("C:\\Users\\me"), home_dir());
  // Path equality goes element by element: a doubled or forward slash would pass, but a leftover
  // "." or trailing slash would not.
  EXPECT_EQ(path_from_text("C:\\Users\\me\\a\\b"), expand_home("~//a/./b/"));
  // Another user's home is expected beside this one: "me" gives way to "bob" under C:\Users.
  EXPECT_EQ(path_from_text("C:\\Users\\bob\\x"), expand_home("~bob\\x"));
}

TEST(PathText, NamesInAnyScriptRoundTrip) {
  TempDir tmp;
  // Outside the system's code page: a narrow conversion garbles or loses them.
  const std::string names[] = {"Café 🚀.tkwl", "日本語のリスト.tkwl", "Ελληνικά.tkwl"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const fs::path path = tmp.path() / path_from_text(name);
    EXPECT_EQ(name, path_text(path.filename()));
    // Each file holds its own name, so a write that landed under another name would show in the
    // content.
    write_file_atomically(path, name);
    EXPECT_EQ(std::optional<std::string>(name), read_file_bytes(path));
  }
  std::vector<std::string> want(std::begin(names), std::end(names));
  // Uses the same byte order as entries_of, so the two lists can be compared directly.
  std::sort(want.begin(), want.end());
  EXPECT_EQ(want, entries_of(tmp.path()));
}

TEST(ReadFileBytes, WholeRegularFilesOnly) {
  TempDir tmp;
  // 3 MiB (3,145,728 bytes), large enough to expose a reader that stops after a short first read.
  const std::string big(3 << 20, 'x');
  put_file(tmp.path() / "big", big);
  FileStamp stamp;
  EXPECT_EQ(std::optional<std::string>(big), read_file_bytes(tmp.path() / "big", &stamp));
  EXPECT_EQ(big.size(), stamp.size);
  EXPECT_EQ(file_stamp(tmp.path() / "big"), std::optional<FileStamp>(stamp));
  // A folder gives no value, just as a missing file does, rather than an empty text.
  EXPECT_EQ(std::nullopt, read_file_bytes(tmp.path()));
  EXPECT_EQ(std::nullopt, read_file_bytes(tmp.path() / "missing"));
  EXPECT_EQ(std::nullopt, file_stamp(tmp.path() / "missing"));
}

TEST(SameFile, ByIdentityNotByName) {
  TempDir tmp;
  put_file(tmp.path() / "a", "1");
  // The same content as "a", so comparing bytes instead of identity would wrongly match them.
  put_file(tmp.path() / "b", "1");
  fs::create_hard_link(tmp.path() / "a", tmp.path() / "c");
  EXPECT_TRUE(same_file(tmp.path() / "a", tmp.path() / "c"));
  // Relies on the usual Windows file system behaviour of ignoring case in names.
  EXPECT_TRUE(same_file(tmp.path() / "a", tmp.path() / "A"));
  EXPECT_FALSE(same_file(tmp.path() / "a", tmp.path() / "b"));
  EXPECT_FALSE(same_file(tmp.path() / "a", tmp.path() / "missing"));
}

TEST(WriteFileAtomically, CreatesAndReplacesLeavingNoTemporaryFile) {
  TempDir tmp;
  const fs::path path = tmp.path() / "new" / "folder" / "x.tkwl";
  // Neither parent folder exists yet, so the write has to create both. The "\r\n" must survive as
  // it is: a text-mode write would store "\r\r\n".
  const FileStamp first = write_file_atomically(path, "one\r\n");
  EXPECT_EQ("one\r\n", file_text(path));
  EXPECT_EQ(file_stamp(path), std::optional<FileStamp>(first));
  const FileStamp second = write_file_atomically(path, "two");
  EXPECT_EQ("two", file_text(path));
  // A guarded replace can only notice another writer if successive versions carry different
  // stamps.
  EXPECT_FALSE(same_version(first, second));
  EXPECT_EQ(std::vector<std::string>{"x.tkwl"}, entries_of(path.parent_path()));
}

TEST(WriteFileAtomically, RefusesReadOnlyFilesAndFoldersNamingThePath) {
  TempDir tmp;
  const fs::path kept = tmp.path() / "kept.tkwl";
  put_file(kept, "old");
  make_read_only(kept);
  fs::create_directory(tmp.path() / "folder.tkwl");
  struct Case {
    fs::path path;
    std::string problem;
  };
  const Case cases[] = {{kept, "Permission denied"},
                        {tmp.path() / "folder.tkwl", "it is a folder"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(path_text(c.path));
    EXPECT_EQ(c.problem, write_problem(c.path));
    try {
      write_file_atomically(c.path, "new");
      ADD_FAILURE() << "expected a failure";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(path_text(c.path))) << e.what();
    }
  }
  EXPECT_EQ("old", file_text(kept));
  // An empty text means nothing prevents the write; a file that does not exist yet is no obstacle.
  EXPECT_EQ("", write_problem(tmp.path() / "missing"));
  EXPECT_EQ((std::vector<std::string>{"folder.tkwl", "kept.tkwl"}), entries_of(tmp.path()));
}

TEST(WriteFileAtomically, PathsHoldingNulAreRefused) {
  TempDir tmp;
  // The explicit length 3 keeps the NUL and the "b"; without it the string would end at "a".
  const fs::path path = tmp.path() / path_from_text(std::string("a\0b", 3));
  EXPECT_THROW(write_file_atomically(path, "x"), std::runtime_error);
  EXPECT_EQ(std::nullopt, read_file_bytes(path));
  EXPECT_FALSE(path_exists(path));
  // Also shows that the name was not cut at the NUL, which would have left a file called "a".
  EXPECT_TRUE(entries_of(tmp.path()).empty());
}

TEST(ReplaceFileIfUnchanged, NeverReplacesAVersionItWasNotGiven) {
  TempDir tmp;
  const fs::path path = tmp.path() / "x.tkwl";
  const FileStamp base = write_file_atomically(path, "base");

  // Another writer lands while the new content is being written.
  ReplaceOptions meanwhile;
  meanwhile.before_replace = [&] { write_file_atomically(path, "theirs"); };
  EXPECT_EQ(GuardedReplace::Outcome::changed,
            replace_file_if_unchanged(path, "mine", base, meanwhile).outcome);
  EXPECT_EQ("theirs", file_text(path));

  // The version given is there: it is replaced.
  const std::optional<FileStamp> now = file_stamp(path);
  const GuardedReplace written = replace_file_if_unchanged(path, "mine", now);
  EXPECT_EQ(GuardedReplace::Outcome::written, written.outcome);
  EXPECT_EQ("mine", file_text(path));
  EXPECT_EQ(file_stamp(path), std::optional<FileStamp>(written.stamp));

  // Expecting nothing, a file created meanwhile is never replaced.
  const fs::path fresh = tmp.path() / "fresh.tkwl";
  ReplaceOptions created;
  // Here the expected version is nullopt, meaning no file, so the mere appearance of one counts as
  // a change.
  created.before_replace = [&] { put_file(fresh, "theirs"); };
  EXPECT_EQ(GuardedReplace::Outcome::changed,
            replace_file_if_unchanged(fresh, "mine", std::nullopt, created).outcome);
  EXPECT_EQ("theirs", file_text(fresh));
  EXPECT_EQ(GuardedReplace::Outcome::written,
            replace_file_if_unchanged(tmp.path() / "other.tkwl", "mine", std::nullopt).outcome);

  // A removed file is not what was expected either.
  ReplaceOptions removed;
  removed.before_replace = [&] { fs::remove(path); };
  // The stamp is taken before the call starts, while the file still exists; the hook removes it
  // afterwards.
  EXPECT_EQ(GuardedReplace::Outcome::changed,
            replace_file_if_unchanged(path, "again", file_stamp(path), removed).outcome);
  EXPECT_FALSE(path_exists(path));
  EXPECT_EQ((std::vector<std::string>{"fresh.tkwl", "other.tkwl"}), entries_of(tmp.path()));
}

TEST(ReplaceFileIfUnchanged, KeepsWhatItReplacedWhenAsked) {
  TempDir tmp;
  const fs::path path = tmp.path() / "x.tkwl";
  const FileStamp base = write_file_atomically(path, "base");
  ReplaceOptions keep;
  keep.keep_displaced = true;
  const GuardedReplace out = replace_file_if_unchanged(path, "mine", base, keep);
  EXPECT_EQ(GuardedReplace::Outcome::written, out.outcome);
  EXPECT_EQ("mine", file_text(path));
  // Stops the test here when there is no value, because the next lines dereference it.
  ASSERT_TRUE(out.displaced.has_value());
  EXPECT_EQ("base", file_text(*out.displaced));
  EXPECT_TRUE(is_temporary_file_name(path_text(out.displaced->filename())));
}

TEST(RemoveFolderEntriesExcept, RemovesReadOnlyFilesAndKeepsNamesInAnyCase) {
  TempDir tmp;
  const fs::path app = tmp.path() / "app";
  put_file(app / "settings.json", "{}");
  put_file(app / "Profile" / "Cache" / "deep" / "file", "x");
  // Windows refuses to delete a read-only file, so the removal has to deal with the attribute even
  // deep in a tree.
  make_read_only(app / "Profile" / "Cache" / "deep" / "file");
  put_file(app / "History" / "a.tkwl", "kept");
  put_file(app / "tickwells" / "b.tkwl", "kept");
  // "Tickwells" must match the "tickwells" on disk, and a kept folder keeps its contents.
  remove_folder_entries_except(app, {"History", "Tickwells"});
  EXPECT_EQ((std::vector<std::string>{"History", "tickwells"}), entries_of(app));
  EXPECT_EQ("kept", file_text(app / "History" / "a.tkwl"));
  EXPECT_EQ("kept", file_text(app / "tickwells" / "b.tkwl"));
}

}  // namespace
}  // namespace tickwell
