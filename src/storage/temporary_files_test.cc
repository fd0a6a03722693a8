// Temporary file names and the sweep of a killed run's leftovers: with fake
// processes for every rule, and with a real process that has ended.
#include "storage/temporary_files.h"

#include <gtest/gtest.h>

#include <set>

#include "storage/test_support.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;
using testing::ended_process_id;
using testing::put_file;
using testing::TempDir;

TEST(TemporaryFileName, ReadsTheWriterFromTheName) {
  struct Case {
    const char* name;
    bool ours;
    std::optional<ProcessId> writer;
    const char* scope;
  };
  const Case cases[] = {
      {".tkwl-4242-ab12-x0y9zz.tmp", true, 4242, "ab12"},
      {".tkwl-4294967295-ab12-x0y9zz.tmp", true, 4294967295u, "ab12"},
      // The form of earlier versions: no writer, swept by age alone.
      {".tkwl-0123456789.tmp", true, std::nullopt, ""},
      {".tkwl-4294967296-ab12-x0y9zz.tmp", false, std::nullopt, ""},  // no such id
      {".tkwl-0-ab12-x0y9zz.tmp", false, std::nullopt, ""},
      {".tkwl-042-ab12-x0y9zz.tmp", false, std::nullopt, ""},
      {".tkwl--ab12-x0y9zz.tmp", false, std::nullopt, ""},
      {".tkwl-+42-ab12-x0y9zz.tmp", false, std::nullopt, ""},
      {".tkwl-42-AB12-x0y9zz.tmp", false, std::nullopt, ""},
      {".tkwl-42-ab1-x0y9zz.tmp", false, std::nullopt, ""},
      {".tkwl-42-ab12-x0y9z.tmp", false, std::nullopt, ""},
      {".tkwl-42-ab12-x0y9zz-.tmp", false, std::nullopt, ""},
      {".tkwl-42-ab12x0y9zz.tmp", false, std::nullopt, ""},
      {".tkwl-42-ab12-x0y9zz.tmp.bak", false, std::nullopt, ""},
      {"x.tkwl-42-ab12-x0y9zz.tmp", false, std::nullopt, ""},
      {".tkwl-012345678.tmp", false, std::nullopt, ""},
      {"notes.tmp", false, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<TemporaryFileName> parsed = parse_temporary_file_name(c.name);
    ASSERT_EQ(c.ours, parsed.has_value());
    EXPECT_EQ(c.ours, is_temporary_file_name(c.name));
    if (!parsed) continue;
    EXPECT_EQ(c.writer, parsed->writer);
    EXPECT_EQ(c.scope, parsed->scope);
  }
}

TEST(TemporaryFileName, NamesThisProcessAndItsScope) {
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) {
    const std::string name = temporary_file_name();
    SCOPED_TRACE(name);
    const std::optional<TemporaryFileName> parsed = parse_temporary_file_name(name);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(current_process_id(), parsed->writer);
    EXPECT_EQ(scope_tag(process_id_scope()), parsed->scope);
    EXPECT_LE(name.size(), 32u);
    names.insert(name);
  }
  EXPECT_EQ(50u, names.size());
  // The tag depends on the scope's text alone.
  EXPECT_EQ(scope_tag("host\npid:[4026531836]"), scope_tag("host\npid:[4026531836]"));
  EXPECT_NE(scope_tag("host\npid:[4026531836]"), scope_tag("host\npid:[4026532290]"));
}

// Processes of scope "ab12": this one is 100, 200 runs, every other id has
// ended. Files are young unless marked old.
TEST(RemoveLeftoverTemporaryFiles, DeadWritersAtOnceOthersByAge) {
  TempDir tmp;
  const fs::path folder = tmp.path();
  const auto now = fs::file_time_type::clock::now();
  std::vector<ProcessId> asked;
  const WriterProcesses processes{100, "ab12", [&asked](ProcessId id) {
                                    asked.push_back(id);
                                    return id == 200;
                                  }};
  struct Case {
    const char* name;
    bool old;
    bool stays;
  };
  const Case cases[] = {
      {".tkwl-300-ab12-aaaaaa.tmp", false, false},  // its writer is gone
      {".tkwl-200-ab12-aaaaaa.tmp", false, true},   // a write under way in another run
      {".tkwl-200-ab12-bbbbbb.tmp", true, false},   // an ended run's id, taken again
      {".tkwl-100-ab12-aaaaaa.tmp", false, true},   // this run's own write under way
      {".tkwl-100-ab12-bbbbbb.tmp", true, false},   // an earlier run that had this id
      {".tkwl-300-zz99-aaaaaa.tmp", false, true},   // another machine's: its id says nothing
      {".tkwl-300-zz99-bbbbbb.tmp", true, false},
      {".tkwl-0123456789.tmp", false, true},  // an earlier version's: by age alone
      {".tkwl-abcdefghij.tmp", true, false},
      {"keep-300-ab12-aaaaaa.tmp", true, true},  // not a name of ours
      {"list.tkwl", true, true},
  };
  for (const Case& c : cases) {
    put_file(folder / c.name, "partial");
    if (c.old) fs::last_write_time(folder / c.name, now - LEFTOVER_TEMPORARY_AGE);
  }
  // Entries of such a name that are no regular files are not ours either.
  fs::create_directory(folder / ".tkwl-301-ab12-aaaaaa.tmp");
  // Windows lets only a privileged user make links.
  const bool links = native_platform() != Platform::windows;
  if (links) {
    put_file(tmp.path() / "elsewhere" / "target", "kept");
    fs::create_symlink(tmp.path() / "elsewhere" / "target", folder / ".tkwl-302-ab12-aaaaaa.tmp");
  }

  remove_leftover_temporary_files(folder, now, processes);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.stays, fs::exists(folder / c.name));
  }
  EXPECT_TRUE(fs::is_directory(folder / ".tkwl-301-ab12-aaaaaa.tmp"));
  if (links) {
    EXPECT_TRUE(fs::is_symlink(folder / ".tkwl-302-ab12-aaaaaa.tmp"));
  }
  EXPECT_EQ(std::set<ProcessId>({200, 300}), std::set<ProcessId>(asked.begin(), asked.end()));
}

TEST(RemoveLeftoverTemporaryFiles, ARealProcessThatEnded) {
  const auto ended = ended_process_id();
  const testing::OtherRunningProcess other;
  EXPECT_FALSE(process_is_running(static_cast<ProcessId>(ended)));
  EXPECT_TRUE(process_is_running(current_process_id()));
  EXPECT_TRUE(process_is_running(static_cast<ProcessId>(other.id())));

  TempDir tmp;
  const std::string scope = scope_tag(process_id_scope());
  const std::string dead = ".tkwl-" + std::to_string(ended) + "-" + scope + "-aaaaaa.tmp";
  const std::string parent = ".tkwl-" + std::to_string(other.id()) + "-" + scope + "-aaaaaa.tmp";
  const std::string own = temporary_file_name();
  for (const std::string& name : {dead, parent, own}) put_file(tmp.path() / name, "partial");

  remove_leftover_temporary_files(tmp.path(), fs::file_time_type::clock::now());

  EXPECT_FALSE(fs::exists(tmp.path() / dead));
  EXPECT_TRUE(fs::exists(tmp.path() / parent));
  EXPECT_TRUE(fs::exists(tmp.path() / own));
}

}  // namespace
}  // namespace tickwell
