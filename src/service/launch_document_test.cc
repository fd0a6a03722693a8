// The initial load: which checklist a start opens, and what it writes.
#include <gtest/gtest.h>

#include "records/checklist.h"
#include "service/checklist_api.h"
#include "service/service_test_support.h"
#include "storage/locations.h"
#include "storage/temporary_files.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;
using testing::FileWriteCounter;
using testing::set_age;
using testing::write_checklist;
using testing::write_text;

// The stored settings count as migrated, so a start does not import legacy state first. The three
// checklists lie in "other", outside the checklists folder that "C/" stands for, so they can be
// opened only by being named in a request, the pending value or the recent list.
class LaunchDocumentTest : public testing::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    store_migrated_settings();
    write_checklist(at("other/req.tkwl"), {"requested"});
    write_checklist(at("other/pending.tkwl"), {"pending"});
    write_checklist(at("other/recent.tkwl"), {"recent"});
  }

  // Builds a new ChecklistApi on the same settings file for each call, so calls in a row act as
  // successive starts that share nothing but what is on disk.
  ClientState start(std::optional<fs::path> requested = std::nullopt, bool start_new = false) {
    ChecklistApi api(settings_path(), std::move(requested), start_new, env);
    return api.load_state();
  }
};

// The rows follow the order of the choices in launch_document. Each sets up several candidates at
// once where it can, so that the winner shows which choice comes first.
TEST_F(LaunchDocumentTest, ChoosesByPrecedence) {
  struct Case {
    const char* name;
    const char* requested;  // nullptr: none named
    const char* pending;    // nullptr: none stored
    bool start_new;
    std::vector<const char*> recent;  // stored recent entries
    std::vector<const char*> folder;  // checklists folder, oldest first
    const char* opens;
    // True only where the request is found, because launch_document then returns before it takes
    // the pending value out of the settings.
    bool pending_kept;
    // Opening a document costs one write, which records it in the recent list. A pending document
    // that exists costs a second, since launch_document saves the cleared value at once; a missing
    // one is cleared by the write that was due anyway.
    int settings_writes;
  };
  // In the last row the folder "other" exists and so is chosen, but it cannot be loaded. The
  // fallback is then a new checklist and not the next choice, which is why other/recent.tkwl stays
  // unopened.
  const Case cases[] = {
      {"requested wins over pending and new",
       "other/req.tkwl",
       "other/pending.tkwl",
       true,
       {"other/recent.tkwl"},
       {"C/Checklist.tkwl"},
       "other/req.tkwl",
       true,
       1},
      {"missing requested gives way to pending, which wins over new",
       "other/gone.tkwl",
       "other/pending.tkwl",
       true,
       {"other/recent.tkwl"},
       {},
       "other/pending.tkwl",
       false,
       2},
      {"missing pending is cleared, then new takes the next number",
       nullptr,
       "other/gone.tkwl",
       true,
       {"other/recent.tkwl"},
       {"C/Checklist.tkwl"},
       "C/Checklist 1.tkwl",
       false,
       1},
      {"first recent entry that still exists",
       nullptr,
       nullptr,
       false,
       {"other/gone.tkwl", "other/recent.tkwl", "other/req.tkwl"},
       {"C/Checklist.tkwl"},
       "other/recent.tkwl",
       false,
       1},
      {"newest file of the checklists folder",
       nullptr,
       nullptr,
       false,
       {"other/gone.tkwl"},
       {"C/Old.tkwl", "C/New.tkwl", "C/notes.txt"},
       "C/New.tkwl",
       false,
       1},
      {"nothing at all creates Checklist",
       nullptr,
       nullptr,
       false,
       {},
       {},
       "C/Checklist.tkwl",
       false,
       1},
      {"a requested folder cannot be read: a new checklist opens",
       "other",
       nullptr,
       false,
       {"other/recent.tkwl"},
       {},
       "C/Checklist.tkwl",
       false,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Checklists left by the row before would shift the numbered names: "C/Checklist 1.tkwl" is
    // expected only when Checklist.tkwl alone is there.
    fs::remove_all(checklists());
    // Ages count down along the list, so the last entry is the newest. With three entries they are
    // 3, 2 and 1: C/notes.txt is newer than C/New.tkwl, yet New opens because the listing takes
    // checklist files only.
    int age = static_cast<int>(c.folder.size());
    for (const char* file : c.folder) {
      write_checklist(at(file));
      set_age(at(file), age--);
    }
    Settings settings = default_settings();
    settings.migration_complete = true;
    // Written as the file holds them: missing entries are dropped only on reading.
    for (const char* entry : c.recent) settings.recent_files.push_back(at(entry).string());
    if (c.pending != nullptr) settings.pending_launch_document = at(c.pending).string();
    store_settings(settings);

    // Created after store_settings, so that the test's own write is not counted.
    FileWriteCounter writes(settings_path());
    std::optional<fs::path> requested;
    if (c.requested != nullptr) requested = at(c.requested);
    const ClientState state = start(requested, c.start_new);

    EXPECT_EQ(at(c.opens).string(), state.document_path);
    EXPECT_TRUE(state.has_document);
    EXPECT_EQ(c.settings_writes, writes.take());
    const Settings stored = stored_settings();
    // Stops here on an empty list, since front() below needs an element.
    ASSERT_FALSE(stored.recent_files.empty());
    EXPECT_EQ(state.document_path, stored.recent_files.front());
    EXPECT_EQ(c.pending_kept ? at(c.pending).string() : "", stored.pending_launch_document);
    EXPECT_FALSE(fs::exists(at("other/gone.tkwl")));
  }
}

// The path is relative to the working directory and holds a "..". The state must give it absolute
// and without the detour, and the task text shows that it still names the requested file.
TEST_F(LaunchDocumentTest, RelativeRequestedPathIsOpenedAbsolute) {
  fs::current_path(root);
  const ClientState state = start(fs::path("other/../other/req.tkwl"));
  EXPECT_EQ(at("other/req.tkwl").string(), state.document_path);
  EXPECT_EQ(std::vector<std::string>{"requested"},
            testing::task_texts(*load_document_if_available(fs::path(state.document_path))));
}

// From the second start on, the recent list and the folder both offer a checklist, but the request
// for a new one is decided before either is looked at.
TEST_F(LaunchDocumentTest, EachNewChecklistStartTakesTheNextNumber) {
  const char* names[] = {"Checklist", "Checklist 1", "Checklist 2"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const ClientState state = start(std::nullopt, true);
    EXPECT_EQ(name, state.checklist_name);
    EXPECT_EQ((checklists() / (std::string(name) + ".tkwl")).string(), state.document_path);
    EXPECT_TRUE(state.tasks.empty());
  }
}

TEST_F(LaunchDocumentTest, PendingDocumentWaitsForAStartWithoutRequest) {
  Settings settings = stored_settings();
  settings.pending_launch_document = at("other/pending.tkwl").string();
  store_settings(settings);

  // The request returns before the pending value is touched, so it is still stored for the next
  // start.
  EXPECT_EQ(at("other/req.tkwl").string(), start(at("other/req.tkwl")).document_path);
  EXPECT_EQ(at("other/pending.tkwl").string(), stored_settings().pending_launch_document);

  EXPECT_EQ(at("other/pending.tkwl").string(), start().document_path);
  EXPECT_EQ("", stored_settings().pending_launch_document);
  // Taken once: the next start finds it at the head of the recent list instead.
  EXPECT_EQ(at("other/pending.tkwl").string(), start().document_path);
  EXPECT_EQ("", stored_settings().pending_launch_document);
}

// A "~user" path that cannot be resolved has to count as missing and not end the start with an
// error. The recent list and the folder are empty here, so a new checklist is made, and its
// settings write stores the cleared value.
TEST_F(LaunchDocumentTest, PendingDocumentOfAnUnknownUserIsPassedOver) {
  Settings settings = stored_settings();
  settings.pending_launch_document = "~no-such-user-of-tickwell/x.tkwl";
  store_settings(settings);
  const ClientState state = start();
  EXPECT_EQ((checklists() / "Checklist.tkwl").string(), state.document_path);
  EXPECT_EQ("", stored_settings().pending_launch_document);
}

TEST_F(LaunchDocumentTest, UnreadableDocumentIsKeptAndANewOneOpens) {
  // Not valid JSON: the array has a trailing comma and the object is never closed. The file
  // exists, so launch_document picks it, and the failure shows only when it is loaded.
  const std::string garbage = "{\"tasks\": [1,]";
  write_text(at("other/broken.tkwl"), garbage);
  Settings settings = stored_settings();
  settings.recent_files = {at("other/broken.tkwl").string()};
  store_settings(settings);

  const ClientState state = start();
  EXPECT_EQ((checklists() / "Checklist.tkwl").string(), state.document_path);
  EXPECT_EQ(garbage, testing::read_text(at("other/broken.tkwl")));
  const std::vector<std::string> want = {state.document_path, at("other/broken.tkwl").string()};
  EXPECT_EQ(want, stored_settings().recent_files);
}

// A run killed while saving a checklist outside the checklists folder left
// its temporary file beside it; a start that only reads it removes it.
TEST_F(LaunchDocumentTest, RemovesTemporaryFilesOfEndedWritersBesideTheLaunchDocument) {
  // Both names have the form of a temporary file and differ in the process they name: one that has
  // ended, and this one, which is still running and may still need its file.
  const std::string dead = ".tkwl-" + std::to_string(testing::ended_process_id()) + "-" +
                           scope_tag(process_id_scope()) + "-aaaaaa.tmp";
  const std::string own = temporary_file_name();
  write_text(at("other") / dead, "partial");
  write_text(at("other") / own, "partial");
  // Watches the checklist itself and not the settings: opening it must not rewrite it.
  FileWriteCounter writes(at("other/req.tkwl"));
  start(at("other/req.tkwl"));
  EXPECT_EQ(0, writes.take());
  EXPECT_FALSE(fs::exists(at("other") / dead));
  EXPECT_TRUE(fs::exists(at("other") / own));
}

TEST_F(LaunchDocumentTest, LaterLoadsReturnTheCacheAndTouchNothing) {
  ChecklistApi api(settings_path(), at("other/req.tkwl"), false, env);
  const ClientState first = api.load_state();

  // Both sources of the state are changed behind the api: the theme in the settings file, and the
  // checklist, which is removed. An equal second state can therefore only come from what the first
  // load kept.
  Settings changed = stored_settings();
  changed.theme = "dark";
  store_settings(changed);
  fs::remove(at("other/req.tkwl"));
  FileWriteCounter writes(settings_path());

  EXPECT_EQ(first, api.load_state());
  EXPECT_EQ(0, writes.take());
  EXPECT_FALSE(fs::exists(at("other/req.tkwl")));
}

}  // namespace
}  // namespace tickwell
