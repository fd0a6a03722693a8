// The import into the checklists folder and the checklist an export names.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "exchange/checklist_export.h"
#include "exchange/checklist_import.h"
#include "exchange/exchange_command.h"
#include "exchange/exchange_test_support.h"
#include "records/checklist.h"
#include "storage/test_support.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;
using testing::fixture;
using testing::tree_lines;

// Tests import and export against real files in a temporary folder. The import tests check the
// chosen file names, the settled tasks and that a refused file leaves nothing behind. The export
// test checks how an argument finds its checklist and what happens when the file found is
// something else. This helper counts a missing folder as empty, since a refused import need not
// have created it.
std::set<std::string> listing(const fs::path& folder) {
  std::set<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(path_text(entry.path().filename()));
  return names;
}

// Checks each task at every level and gathers the ids in a set, where a repeated id would show as
// a smaller size.
void collect_ids(const std::vector<Task>& tasks, std::set<std::string>& ids, std::int64_t now) {
  for (const Task& t : tasks) {
    EXPECT_EQ(12u, t.id.size());
    EXPECT_EQ(std::string::npos, t.id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"));
    EXPECT_EQ(now, t.created_at);
    ids.insert(t.id);
    collect_ids(t.children, ids, now);
  }
}

TEST(Import, NewChecklistNamedByTitleNumberedOnAClash) {
  testing::TempDir dir;
  const fs::path folder = dir.path() / "Tickwells";
  const std::int64_t now = 1765000000000;
  const fs::path first = import_checklist(fixture("checklist.md"), folder, now);
  // The same fixture again, so its title is already taken and the second file gets a number.
  const fs::path second = import_checklist(fixture("checklist.md"), folder, now);
  const fs::path third = import_checklist(fixture("todo.txt"), folder, now);
  EXPECT_EQ(folder / "Trip to Lisbon.tkwl", first);
  EXPECT_EQ(folder / "Trip to Lisbon 1.tkwl", second);
  EXPECT_EQ(folder / "todo.tkwl", third);

  const std::optional<Document> document = load_document_if_available(second);
  ASSERT_TRUE(document);
  const std::optional<Json> record = read_record_file(second);
  ASSERT_TRUE(record);
  // Read from the raw record, to see the name as it is stored in the file.
  EXPECT_EQ("Trip to Lisbon 1", (*record)["name"]);
  EXPECT_EQ(now, document->created_at);
  std::set<std::string> ids;
  collect_ids(document->tasks, ids, now);
  EXPECT_EQ(11u, ids.size()) << "ids are not unique";
  // The lines hold no ids, so two imports of one file must give equal trees.
  EXPECT_EQ(tree_lines(document->tasks), tree_lines(load_document_if_available(first)->tasks));
}

// Each case fails at a different point, from opening the file to finding no tasks, and all must
// end alike: the failure status, a message naming the file, and no output.
TEST(Import, BadInputWritesNothing) {
  testing::TempDir dir;
  const fs::path folder = dir.path() / "Tickwells";
  // Readable Markdown with a title but no task, so it gets past the parser and is refused
  // afterwards.
  testing::put_file(dir.path() / "empty.md", "# Only a title\n\n");
  const struct {
    fs::path file;
    const char* problem;
  } cases[] = {
      {fixture("billion_laughs.opml"), "declares XML entities"},
      {fixture("invalid_utf8.md"), "not UTF-8"},
      {dir.path() / "empty.md", "it holds no tasks"},
      {dir.path() / "missing.opml", "No such file or directory"},
      {dir.path(), "it is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(path_text(c.file));
    std::ostringstream out, err;
    EXPECT_EQ(EXCHANGE_FAILURE_STATUS,
              run_import(
                  path_text(c.file), [&] { return folder; }, 1, out, err, "tickwell"));
    EXPECT_EQ("", out.str());
    EXPECT_TRUE(err.str().starts_with("tickwell: cannot import " + path_text(c.file))) << err.str();
    EXPECT_NE(std::string::npos, err.str().find(c.problem)) << err.str();
    EXPECT_EQ(std::set<std::string>{}, listing(folder));
  }
}

TEST(Export, ChecklistByPathOrByNameInTheFolder) {
  testing::TempDir dir;
  const fs::path folder = dir.path() / "Tickwells";
  fs::create_directories(folder);
  // The stored name differs from the file's stem, so the lookup of "Q3: plans?" can succeed only
  // through the safe file name.
  testing::put_file(folder / "Q3 plans.tkwl", "{\"name\": \"Q3: plans?\", \"tasks\": []}");
  const struct {
    std::string argument;
    fs::path want;
  } cases[] = {
      {path_text(folder / "Q3 plans.tkwl"), folder / "Q3 plans.tkwl"},
      {"Q3 plans", folder / "Q3 plans.tkwl"},
      {"Q3 plans.tkwl", folder / "Q3 plans.tkwl"},
      {"Q3: plans?", folder / "Q3 plans.tkwl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(c.want, export_checklist_path(c.argument, folder));
  }
  EXPECT_THROW(export_checklist_path("Missing", folder), std::runtime_error);
  // The slash makes this a path and not a bare name, so the folder is not searched even though it
  // holds "Q3 plans.tkwl".
  EXPECT_THROW(export_checklist_path("sub/Q3 plans.tkwl", folder), std::runtime_error);

  // Has the right extension and is found by name, but its content is no checklist, so the refusal
  // comes from reading it.
  testing::put_file(folder / "package.tkwl", "{\"name\": \"x\", \"dependencies\": {}}");
  std::ostringstream out, err;
  EXPECT_EQ(EXCHANGE_FAILURE_STATUS,
            run_export(
                ExportFormat::markdown, "package", [&] { return folder; }, out, err, "tickwell"));
  EXPECT_EQ("", out.str());
  EXPECT_TRUE(
      err.str().starts_with("tickwell: cannot export " + path_text(folder / "package.tkwl") + ": "))
      << err.str();
}

}  // namespace
}  // namespace tickwell
