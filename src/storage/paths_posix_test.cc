// The native side of paths.h on a real file system: home folder, resolved
// form, existence, file identity, reading and crash-safe writing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "storage/paths.h"
#include "storage/test_support.h"

namespace tickwell {
namespace {

using testing::exit_status_as_user;
using testing::file_text;
using testing::put_file;
using testing::ScopedEnv;
using testing::TempDir;

// Returns the bare names in a folder, sorted because directory iteration comes in no fixed order.
// Callers compare the complete list, so a leftover temporary file fails a test as an extra name,
// without the test having to know what such a file is called.
std::vector<std::string> entries_of(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(path_text(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HomeDir, FromHomeVariableElseUserDatabase) {
  {
    ScopedEnv home("HOME", "/somewhere/me");
    EXPECT_EQ(fs::path("/somewhere/me"), home_dir());
    // The doubled slash, the "." component and the trailing slash all disappear, so what follows
    // the home folder is just a/b.
    EXPECT_EQ(fs::path("/somewhere/me/a/b"), expand_home("~//a/./b/"));
    // A tilde counts only as the first character; further in, it is an ordinary file name.
    EXPECT_EQ(fs::path("/x/~"), expand_home("/x/~"));
  }
  // No value and an empty value must both lead to the folder in the user database. An empty HOME
  // taken literally would turn "~/x" into "/x".
  for (std::optional<std::string> value :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    ScopedEnv home("HOME", value);
    const passwd* pw = ::getpwuid(::getuid());
    ASSERT_NE(nullptr, pw);
    EXPECT_EQ(fs::path(pw->pw_dir), home_dir());
    EXPECT_EQ(fs::path(pw->pw_dir) / "x", expand_home("~" + std::string(pw->pw_name) + "/x"));
  }
}

TEST(ExpandHome, UnknownUserNamesTheText) {
  try {
    expand_home("~no-such-user-tickwell/x");
    FAIL() << "expected a failure";
  } catch (const std::runtime_error& e) {
    // The message has to quote the text as it was given, since there is no expanded path to show
    // for an unknown user.
    EXPECT_NE(std::string::npos, std::string(e.what()).find("~no-such-user-tickwell/x"));
  }
}

TEST(ResolvedPath, AbsoluteLinksFollowedDotsResolved) {
  TempDir tmp;
  // The temporary folder may itself lie behind a link, and resolved_path follows links. Without
  // the canonical form here, the expected paths below would differ from the results on such a
  // system.
  const fs::path root = fs::canonical(tmp.path());
  fs::create_directories(root / "real" / "sub");
  fs::create_directory_symlink(root / "real", root / "link");
  // The working folder belongs to the whole process. It is moved to the root so that the relative
  // cases have a known base, and moved back at the end, before the temporary folder goes out of
  // scope.
  const fs::path old_cwd = fs::current_path();
  fs::current_path(root);
  struct Case {
    fs::path in;
    fs::path want;
  };
  // In the third case "missing" does not exist, so the ".." after it can only cancel it by name:
  // link/missing/../x/ becomes real/x, with the trailing slash dropped. The empty path stands for
  // the working folder, which is the root here.
  const Case cases[] = {
      {"link/sub", root / "real" / "sub"},
      {root / "link" / "sub" / "..", root / "real"},
      {root / "link" / "missing" / ".." / "x" / "", root / "real" / "x"},
      {"./real/./sub/", root / "real" / "sub"},
      {"", root},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(path_text(c.in));
    EXPECT_EQ(c.want, resolved_path(c.in));
  }
  fs::current_path(old_cwd);
}

TEST(PathExists, AnyEntryCountsAndNothingThrows) {
  TempDir tmp;
  const fs::path root = tmp.path();
  put_file(root / "file", "x");
  fs::create_directory(root / "dir");
  // The link leads nowhere. A check that follows links would report it as missing, but the name is
  // taken, so path_exists has to say true.
  fs::create_symlink(root / "gone", root / "dangling");
  EXPECT_TRUE(path_exists(root / "file"));
  EXPECT_TRUE(path_exists(root / "dir"));
  EXPECT_TRUE(path_exists(root / "dangling"));
  EXPECT_FALSE(path_exists(root / "missing"));
  // These two lookups fail with errors other than "not found": a regular file used as a folder,
  // and a name of 5000 bytes, far over the usual limit of 255. Both still have to come back as
  // false instead of an exception.
  EXPECT_FALSE(path_exists(root / "file" / "below"));
  EXPECT_FALSE(path_exists(root / std::string(5000, 'n')));
}

TEST(SameFile, ByIdentityNotByName) {
  TempDir tmp;
  const fs::path root = tmp.path();
  put_file(root / "a", "same");
  // Both files hold the same bytes, so comparing content would wrongly match them; only the
  // identity of the file tells them apart.
  put_file(root / "b", "same");
  fs::create_hard_link(root / "a", root / "hard");
  fs::create_symlink(root / "a", root / "soft");
  EXPECT_TRUE(same_file(root / "a", root / "hard"));
  EXPECT_TRUE(same_file(root / "soft", root / "a"));
  EXPECT_TRUE(same_file(root / "a", root / "." / "a"));
  EXPECT_FALSE(same_file(root / "a", root / "b"));
  EXPECT_FALSE(same_file(root / "a", root / "missing"));
}

TEST(ReadFileBytes, WholeRegularFilesOnly) {
  TempDir tmp;
  const fs::path root = tmp.path();
  // The length is given because the text holds a NUL: "line" is 4 bytes, then CR, LF, NUL and 0xff
  // make 8. Without it the string would end after the LF, and neither the NUL nor the byte that is
  // not UTF-8 would be tested.
  const std::string bytes("line\r\n\0\xff", 8);
  put_file(root / "file", bytes);
  put_file(root / "empty", "");
  ASSERT_EQ(0, ::mkfifo((root / "fifo").c_str(), 0600));
  EXPECT_EQ(bytes, read_file_bytes(root / "file"));
  // An empty file gives an empty string, which callers can tell from the nullopt that stands for a
  // missing path, a folder or a pipe.
  EXPECT_EQ("", read_file_bytes(root / "empty"));
  EXPECT_EQ(std::nullopt, read_file_bytes(root / "missing"));
  EXPECT_EQ(std::nullopt, read_file_bytes(root));
  EXPECT_EQ(std::nullopt, read_file_bytes(root / "fifo"));  // must not wait for a writer
}

// The system sees a path only up to a NUL: every question about
// "a.tkwl\0junk" would be answered for a.tkwl. Each function refuses it.
TEST(PathsHoldingNul, AreRefusedNotCutShort) {
  TempDir tmp;
  const fs::path root = tmp.path();
  put_file(root / "a.tkwl", "content");
  fs::create_directory(root / "dir");
  // The explicit lengths keep what follows the NUL: 6 + 1 + 4 = 11 bytes here, and 3 + 1 + 1 = 5
  // for the folder below.
  const fs::path file_nul = root / std::string("a.tkwl\0junk", 11);
  // Here the NUL sits in the parent folder and the file name is clean, so looking at the last
  // component alone would not catch it.
  const fs::path folder_nul = root / std::string("dir\0x", 5) / "b.tkwl";
  EXPECT_TRUE(holds_nul(file_nul));
  EXPECT_FALSE(holds_nul(root / "a.tkwl"));
  EXPECT_FALSE(path_exists(file_nul));
  EXPECT_EQ(std::nullopt, read_file_bytes(file_nul));
  EXPECT_FALSE(same_file(file_nul, root / "a.tkwl"));
  // The result keeps the NUL and the text after it. A shortened result would be the path of the
  // real a.tkwl.
  EXPECT_EQ(root / std::string("a.tkwl\0junk", 11), resolved_path(file_nul));
  for (const fs::path& target : {file_nul, folder_nul}) {
    try {
      write_file_atomically(target, "new");
      ADD_FAILURE() << "wrote " << target;
    } catch (const std::runtime_error& e) {
      // The search is for a backslash followed by a zero: the message has to spell the NUL out,
      // because a raw one would end the text that what() returns.
      EXPECT_NE(std::string::npos, std::string(e.what()).find("\\0")) << e.what();
    }
  }
  EXPECT_THROW(create_folders(folder_nul.parent_path()), std::runtime_error);
  // A path cut at the NUL would have put "new" into a.tkwl. The old content, the unchanged list of
  // names and the empty folder together show that none of the refused calls left a trace.
  EXPECT_EQ("content", file_text(root / "a.tkwl"));
  EXPECT_EQ((std::vector<std::string>{"a.tkwl", "dir"}), entries_of(root));
  EXPECT_TRUE(fs::is_empty(root / "dir"));
}

TEST(WriteFileAtomically, CreatesAndReplacesLeavingNoTemporaryFile) {
  TempDir tmp;
  // Neither "new" nor "deeper" exists yet, so the first write also has to create both folders.
  const fs::path target = tmp.path() / "new" / "deeper" / "list.tkwl";
  write_file_atomically(target, "first");
  EXPECT_EQ("first", file_text(target));
  // This is 3 MiB, followed by an empty write: the target grows and then shrinks to nothing, and
  // no byte of the longer content may remain.
  const std::string big(3 << 20, 'z');
  write_file_atomically(target, big);
  EXPECT_EQ(big, file_text(target));
  write_file_atomically(target, "");
  EXPECT_EQ("", file_text(target));
  EXPECT_EQ(std::vector<std::string>{"list.tkwl"}, entries_of(target.parent_path()));
}

// Another writer lands after the new content is flushed, in each of the ways
// programs write, before the last look or between it and the exchange: what
// it wrote is never lost, and stays under the file's name; the new content
// goes in only over the version expected.
TEST(ReplaceFileIfUnchanged, NeverReplacesAVersionItWasNotGiven) {
  using Outcome = GuardedReplace::Outcome;
  struct Writer {
    const char* name;
    std::function<void(const fs::path&)> write;  // nullptr: nobody else writes
    const char* leaves;                          // what the target then holds; nullptr: nothing
  };
  const Writer writers[] = {
      {"nobody", nullptr, "mine"},
      {"in place", [](const fs::path& p) { put_file(p, "theirs, same inode"); },
       "theirs, same inode"},
      {"write and rename", [](const fs::path& p) { write_file_atomically(p, "theirs, renamed"); },
       "theirs, renamed"},
      {"delete and recreate",
       [](const fs::path& p) {
         fs::remove(p);
         put_file(p, "theirs, new file");
       },
       "theirs, new file"},
      {"delete", [](const fs::path& p) { fs::remove(p); }, nullptr},
  };
  // Five writers at two moments make ten rounds, each in its own folder. With false the writer
  // runs from before_replace, with true from before_exchange, which is later.
  for (const bool at_exchange : {false, true}) {
    for (const Writer& writer : writers) {
      SCOPED_TRACE(std::string(writer.name) + (at_exchange ? ", at the exchange" : ""));
      TempDir tmp;
      const fs::path target = tmp.path() / "list.tkwl";
      put_file(target, "seen");
      // The stamp is taken before any hook can run, so it describes "seen" and not what the other
      // writer leaves.
      const FileStamp seen_stamp = *file_stamp(target);
      ReplaceOptions options;
      // A std::function made from nullptr is empty and tests as false, so the "nobody" round sets
      // no hook and is the one round that expects the replacement to go through.
      if (writer.write) {
        (at_exchange ? options.before_exchange : options.before_replace) = [&] {
          writer.write(target);
        };
      }
      const GuardedReplace replaced =
          replace_file_if_unchanged(target, "mine", seen_stamp, options);
      EXPECT_EQ(writer.write ? Outcome::changed : Outcome::written, replaced.outcome);
      // No second file is handed back in any round: the other writer's version, if there is one,
      // is under the target's own name.
      EXPECT_FALSE(replaced.displaced);
      // After a deletion the folder must be empty. Neither the new content nor a temporary file
      // may bring the name back, and there is no file left for the checks below to read.
      if (writer.leaves == nullptr) {
        EXPECT_TRUE(fs::is_empty(tmp.path()));
        continue;
      }
      EXPECT_EQ(writer.leaves, file_text(target));
      EXPECT_EQ(std::vector<std::string>{"list.tkwl"}, entries_of(tmp.path()));
      // The returned stamp has to match the file as it now stands under the name. Otherwise a
      // caller passing it as the next expected version would be told of a change nobody made.
      if (!writer.write) EXPECT_EQ(file_stamp(target), replaced.stamp);
      // A writer still writing in place writes into the file under the name.
      if (writer.name == std::string("in place"))
        EXPECT_EQ(seen_stamp.inode, file_stamp(target)->inode);
    }
  }
}

// The version replaced can be held open without a name: what a writer that
// had it open writes into it afterwards is read from there.
TEST(ReplaceFileIfUnchanged, HoldsTheVersionItReplacedForLateWrites) {
  TempDir tmp;
  const fs::path target = tmp.path() / "list.tkwl";
  put_file(target, "seen");
  // The descriptor is opened before the replacement, so it stays with the old file after the name
  // has moved to the new one. It plays the part of a program that saves late.
  const int opened_before = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(opened_before, 0);
  ReplaceOptions options;
  options.hold_displaced = true;
  const GuardedReplace replaced =
      replace_file_if_unchanged(target, "mine", file_stamp(target), options);
  ASSERT_EQ(GuardedReplace::Outcome::written, replaced.outcome);
  ASSERT_TRUE(replaced.held);
  EXPECT_FALSE(replaced.held->changed());
  // The held version has no entry in the folder; it is reachable only through `held`.
  EXPECT_EQ(std::vector<std::string>{"list.tkwl"}, entries_of(tmp.path()));
  // Five bytes from offset 0 cover all four of "seen", so the held file then reads exactly
  // "late!". Its size also grows from 4 to 5, so the change does not depend on how finely the file
  // system keeps time.
  ASSERT_EQ(5, ::pwrite(opened_before, "late!", 5, 0));
  ::close(opened_before);
  EXPECT_TRUE(replaced.held->changed());
  EXPECT_EQ(std::optional<std::string>("late!"), replaced.held->read());
  // The late write went to the old file, so the new content under the name is untouched.
  EXPECT_EQ("mine", file_text(target));
}

// The new content taken back out when another writer's version is put back
// is held too: a writer that opened the file in that moment writes into it.
TEST(ReplaceFileIfUnchanged, HoldsTheNewContentItTookBackOut) {
  TempDir tmp;
  const fs::path target = tmp.path() / "list.tkwl";
  put_file(target, "seen");
  const std::optional<FileStamp> seen = file_stamp(target);
  // The value -1 also stands for a hook that never ran, so the check after the call catches both
  // that and a failed open.
  int opened_meanwhile = -1;
  ReplaceOptions options;
  options.hold_displaced = true;
  // "theirs" arrives just before the exchange, so the exchange takes out a version that was not
  // expected and has to be undone.
  options.before_exchange = [&] { write_file_atomically(target, "theirs"); };
  // At this moment the name leads to "mine". The descriptor opened here therefore follows "mine"
  // when it is taken back out, and what is written through it later must turn up in the held file,
  // not in the target.
  options.after_exchange = [&] { opened_meanwhile = ::open(target.c_str(), O_WRONLY | O_CLOEXEC); };
  const GuardedReplace replaced = replace_file_if_unchanged(target, "mine", seen, options);
  EXPECT_EQ(GuardedReplace::Outcome::changed, replaced.outcome);
  EXPECT_EQ("theirs", file_text(target));
  ASSERT_GE(opened_meanwhile, 0);
  ASSERT_TRUE(replaced.held);
  EXPECT_FALSE(replaced.held->changed());
  // "late" is as long as "mine", so the size stays at 4 and cannot give the change away; changed()
  // has to notice it by other means.
  ASSERT_EQ(4, ::pwrite(opened_meanwhile, "late", 4, 0));
  ::close(opened_meanwhile);
  EXPECT_TRUE(replaced.held->changed());
  EXPECT_EQ(std::optional<std::string>("late"), replaced.held->read());
  EXPECT_EQ(std::vector<std::string>{"list.tkwl"}, entries_of(tmp.path()));
}

// A third version that replaces the new content before the displaced one is
// put back stays in place, and the displaced one is handed back to merge.
TEST(ReplaceFileIfUnchanged, HandsBackWhatItDisplacedWhenItCannotPutItBack) {
  TempDir tmp;
  const fs::path target = tmp.path() / "list.tkwl";
  put_file(target, "seen");
  const std::optional<FileStamp> seen = file_stamp(target);
  ReplaceOptions options;
  // The order of the two hooks makes the case: "theirs" is displaced by the exchange, then "third"
  // takes the place of "mine". Putting "theirs" back now would destroy "third".
  options.before_exchange = [&] { write_file_atomically(target, "theirs"); };
  options.after_exchange = [&] { write_file_atomically(target, "third"); };
  const GuardedReplace replaced = replace_file_if_unchanged(target, "mine", seen, options);
  EXPECT_EQ(GuardedReplace::Outcome::displaced, replaced.outcome);
  EXPECT_EQ("third", file_text(target));
  ASSERT_TRUE(replaced.displaced);
  EXPECT_EQ("theirs", file_text(*replaced.displaced));
  // The two entries are the target holding "third" and the displaced file holding "theirs". "mine"
  // must not remain as a further file.
  EXPECT_EQ(2u, entries_of(tmp.path()).size());
}

TEST(ReplaceFileIfUnchanged, ExpectingNothingNeverReplacesANewFile) {
  TempDir tmp;
  const fs::path target = tmp.path() / "list.tkwl";
  ReplaceOptions options;
  // The caller expects no file, yet one appears after the new content is prepared. A plain rename
  // would silently replace it.
  options.before_replace = [&] { put_file(target, "theirs"); };
  EXPECT_EQ(GuardedReplace::Outcome::changed,
            replace_file_if_unchanged(target, "mine", std::nullopt, options).outcome);
  EXPECT_EQ("theirs", file_text(target));
  EXPECT_EQ(std::vector<std::string>{"list.tkwl"}, entries_of(tmp.path()));

  const fs::path fresh = tmp.path() / "fresh.tkwl";
  EXPECT_EQ(GuardedReplace::Outcome::written,
            replace_file_if_unchanged(fresh, "mine", std::nullopt).outcome);
  EXPECT_EQ("mine", file_text(fresh));

  // The version expected can be kept rather than removed.
  options = {};
  // The options were reset just above, so the earlier hook does not run again and write to
  // list.tkwl.
  options.keep_displaced = true;
  const GuardedReplace kept = replace_file_if_unchanged(fresh, "new", file_stamp(fresh), options);
  EXPECT_EQ(GuardedReplace::Outcome::written, kept.outcome);
  ASSERT_TRUE(kept.displaced);
  // The old content lives on under a second name, which `displaced` gives.
  EXPECT_EQ("mine", file_text(*kept.displaced));
  EXPECT_EQ("new", file_text(fresh));
}

TEST(WriteFileAtomically, KeepsPermissionsAndLinks) {
  TempDir tmp;
  const fs::path root = tmp.path();
  // The mask is fixed so that the mode of a new file can be predicted: 0666 without the bits of
  // 022 is 0644. It belongs to the whole process and is set back after the two writes.
  const mode_t old_mask = ::umask(022);
  write_file_atomically(root / "fresh", "x");
  put_file(root / "kept", "old");
  ::chmod((root / "kept").c_str(), 0640);
  write_file_atomically(root / "kept", "new");
  ::umask(old_mask);
  struct stat st {};
  ASSERT_EQ(0, ::stat((root / "fresh").c_str(), &st));
  EXPECT_EQ(0644u, st.st_mode & 07777);
  ASSERT_EQ(0, ::stat((root / "kept").c_str(), &st));
  // The replacement is a different file from the one given 0640, so the mode has to be carried
  // over; a newly made file would have 0644 under this mask. The mask 07777 drops the file type
  // bits from st_mode.
  EXPECT_EQ(0640u, st.st_mode & 07777);
  EXPECT_EQ("new", file_text(root / "kept"));

  // A checklist kept elsewhere through a link stays linked.
  put_file(root / "elsewhere" / "real.tkwl", "old");
  fs::create_symlink(root / "elsewhere" / "real.tkwl", root / "link.tkwl");
  // Renaming over the link itself would turn it into a regular file and leave the real list with
  // its old content. The write therefore has to follow the link, and its temporary file must not
  // stay in the real file's folder either.
  write_file_atomically(root / "link.tkwl", "through");
  EXPECT_TRUE(fs::is_symlink(root / "link.tkwl"));
  EXPECT_EQ("through", file_text(root / "elsewhere" / "real.tkwl"));
  EXPECT_EQ(std::vector<std::string>{"real.tkwl"}, entries_of(root / "elsewhere"));
}

// Expects the write to throw a runtime_error whose message contains the path `named`, which may be
// a parent of the target. The search is for a part of the text, so a message giving a longer path
// below `named` passes as well.
void expect_write_fails(const fs::path& target, const std::string& bytes, const fs::path& named) {
  try {
    write_file_atomically(target, bytes);
    ADD_FAILURE() << "expected a failure writing " << target;
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find(path_text(named))) << e.what();
  }
}

TEST(WriteFileAtomically, FailuresLeaveOldContentAndNoTemporaryFile) {
  TempDir tmp;
  const fs::path root = tmp.path();
  put_file(root / "plain", "x");
  // A regular file where a parent folder should be.
  expect_write_fails(root / "plain" / "sub" / "a.tkwl", "data", root / "plain");
  // A folder in the target's place.
  fs::create_directories(root / "taken.tkwl" / "inside");
  // The folder is not empty, and it must survive with its content.
  expect_write_fails(root / "taken.tkwl", "data", root / "taken.tkwl");
  EXPECT_TRUE(fs::is_directory(root / "taken.tkwl" / "inside"));

  // A write that fails half-way (the file size limit holds for root too).
  put_file(root / "list.tkwl", "old content");
  // Going over the file size limit raises SIGXFSZ, which by default ends the process. While it is
  // ignored, the write call fails with an error instead, and that is the path under test.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &previous);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // Only the soft limit is lowered, because it can be raised again without special rights. The
  // 100000 bytes written below exceed 4096, so the write breaks off part of the way through.
  small.rlim_cur = 4096;
  ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
  expect_write_fails(root / "list.tkwl", std::string(100000, 'n'), root / "list.tkwl");
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ("old content", file_text(root / "list.tkwl"));

  // A half-written temporary file would show up here as a fourth name.
  EXPECT_EQ((std::vector<std::string>{"list.tkwl", "plain", "taken.tkwl"}), entries_of(root));
}

TEST(WriteFileAtomically, LongestFileNameIsWritable) {
  TempDir tmp;
  // 250 letters and the 5 of ".tkwl" make 255 bytes, the usual limit for one name. A temporary
  // name built by adding to the target's name would be too long to create.
  const fs::path target = tmp.path() / (std::string(250, 'n') + ".tkwl");
  write_file_atomically(target, "data");
  EXPECT_EQ("data", file_text(target));
  EXPECT_EQ((std::vector<std::string>{path_text(target.filename())}), entries_of(tmp.path()));
}

TEST(WriteFileAtomically, ReadOnlyFileIsNotReplaced) {
  TempDir tmp;
  const fs::path folder = tmp.path() / "lists";
  fs::create_directories(folder);
  // Everyone may create and rename files here, so the folder's mode gives no reason to refuse. A
  // rename needs rights on the folder only; the refusal has to come from a look at the file's own
  // mode.
  fs::permissions(folder, fs::perms::all);
  fs::permissions(tmp.path(), fs::perms::all);
  const fs::path target = folder / "keep.tkwl";
  put_file(target, "old content");
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The body runs as an ordinary user because permission bits do not stop root, and it reports
  // through its return value.
  const int status = exit_status_as_user([&] {
    try {
      write_file_atomically(target, "new content");
    } catch (const std::runtime_error& e) {
      return std::string(e.what()).find(path_text(target)) != std::string::npos ? 0 : 2;
    }
    return 1;
  });
  EXPECT_EQ(0, status) << "1: replaced, 2: message without the path, 3: no user";
  EXPECT_EQ("old content", file_text(target));
  EXPECT_EQ((std::vector<std::string>{"keep.tkwl"}), entries_of(folder));
}

// A folder that takes no new file, holding a file anyone may write: the file
// is written in place, longer or shorter; a new file there still fails.
TEST(WriteFileAtomically, ReadOnlyFolderWritesTheFileInPlace) {
  TempDir tmp;
  fs::permissions(tmp.path(), fs::perms::all);
  const fs::path folder = tmp.path() / "shared";
  const fs::path target = folder / "list.tkwl";
  put_file(target, "old content that is long");
  fs::permissions(target, fs::perms::all);
  // The folder gets mode 0755, so other users can read and enter it but cannot create a temporary
  // file there. The file itself stays writable to all.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  const int status = exit_status_as_user([&] {
    try {
      write_file_atomically(target, std::string(10000, 'x'));
      if (file_text(target) != std::string(10000, 'x')) return 1;
      // Writing 5 bytes over 10000 in place also has to cut the file; otherwise the rest of the
      // x's would follow "short".
      write_file_atomically(target, "short");
      if (file_text(target) != "short") return 1;
    } catch (const std::runtime_error&) {
      return 2;
    }
    // A write that fails half-way puts the old content back.
    ::signal(SIGXFSZ, SIG_IGN);
    // The hard limit goes down with the soft one and is not raised again in this body, so the
    // 10000-byte write has to come first.
    const rlimit small{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return 6;
    try {
      // Writing in place overwrites the old content as it goes, so a failure at the limit leaves
      // the file damaged until "short" is written back. Those 5 bytes fit under the limit.
      write_file_atomically(target, std::string(100000, 'n'));
      return 7;
    } catch (const std::runtime_error&) {
      if (file_text(target) != "short") return 8;
    }
    try {
      // The folder still takes no new file, and there is no existing one to write into. One byte
      // is far below the limit, so the limit cannot be the cause of this failure.
      write_file_atomically(folder / "new.tkwl", "x");
    } catch (const std::runtime_error& e) {
      return std::string(e.what()).find("new.tkwl") != std::string::npos ? 0 : 4;
    }
    return 5;
  });
  EXPECT_EQ(0, status) << "1: wrong content, 2: refused, 3: no user, 4/5: the new file, "
                          "6-8: the failed write";
  EXPECT_EQ("short", file_text(target));
  EXPECT_EQ((std::vector<std::string>{"list.tkwl"}), entries_of(folder));
}

// A folder that may be written but not listed cannot be opened for its own
// flush; the content is in place all the same, so the write succeeds.
TEST(WriteFileAtomically, UnflushableFolderStillSucceeds) {
  TempDir tmp;
  fs::permissions(tmp.path(), fs::perms::all);
  const fs::path folder = tmp.path() / "drop";
  const fs::path target = folder / "list.tkwl";
  put_file(target, "old");
  fs::permissions(target, fs::perms::all);
  // Others may write and enter but not read: names can be created and renamed in the folder, while
  // opening the folder itself for reading is refused.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::others_write | fs::perms::others_exec);
  const int status = exit_status_as_user([&] {
    try {
      write_file_atomically(target, "new");
    } catch (const std::runtime_error&) {
      return file_text(target) == "new" ? 1 : 2;
    }
    return file_text(target) == "new" ? 0 : 4;
  });
  EXPECT_EQ(0, status) << "1: failure reported with the new content in place, 2: failed, 4: lost";
  EXPECT_EQ("new", file_text(target));
}

// Temporary files a killed run left behind go at the next write into their
// folder; young ones (another instance's write under way) and other names stay.
TEST(WriteFileAtomically, RemovesOldLeftoverTemporaryFiles) {
  TempDir tmp;
  const fs::path folder = tmp.path();
  // An hour is meant to count as old, while the files left with their present time count as young.
  const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  struct Case {
    const char* name;
    bool old;
    bool stays;
  };
  // The names that go have exactly ten digits or lowercase letters between ".tkwl-" and ".tmp".
  // "012345678" has nine, so it stays even though it is old, as do names with anything before or
  // after the pattern.
  const Case cases[] = {
      {".tkwl-0123456789.tmp", true, false},    {".tkwl-abcdefghij.tmp", true, false},
      {".tkwl-zzzzzzzzzz.tmp", false, true},  // young: another write under way
      {".tkwl-ABCDEFGHIJ.tmp", true, true},   // not a name of ours
      {".tkwl-012345678.tmp", true, true},      {"x.tkwl-0123456789.tmp", true, true},
      {".tkwl-0123456789.tmp.bak", true, true}, {"notes.tmp", true, true},
  };
  for (const Case& c : cases) {
    put_file(folder / c.name, "partial");
    if (c.old) fs::last_write_time(folder / c.name, hour_ago);
  }
  // The name fits the pattern with its ten characters and the time is old, so only being a folder
  // keeps it from removal.
  fs::create_directory(folder / ".tkwl-folder0000.tmp");
  fs::last_write_time(folder / ".tkwl-folder0000.tmp", hour_ago);
  write_file_atomically(folder / "list.tkwl", "data");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.stays, fs::exists(folder / c.name));
  }
  EXPECT_TRUE(fs::is_directory(folder / ".tkwl-folder0000.tmp"));
}

}  // namespace
}  // namespace tickwell
