// Bringing in the earlier version's state file and checklists folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

#include "records/checklist.h"
#include "records/client_state.h"
#include "service/checklist_api.h"
#include "service/service_test_support.h"
#include "storage/file_names.h"
#include "storage/locations.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;
using testing::FileWriteCounter;
using testing::read_text;
using testing::RecordingShell;
using testing::set_age;
using testing::task_texts;
using testing::write_checklist;
using testing::write_text;

// focusMode, showShortcuts and showStatus are the opposite of what the import sets, so the tests
// can tell that those three are forced and not taken over, unlike the theme, the status theme and
// the welcome hint.
const char* const LEGACY_STATE =
    R"({"theme": "dark", "statusTheme": "dos-green", "welcomeHintShown": true,
        "focusMode": true, "showShortcuts": false, "showStatus": false,
        "recentFiles": [], "tasks": [{"text": "one"}, {"text": "two", "done": true}]})";

// Most tests call one stage of the import directly on real files below a test root. In the places
// they name, "L/" is the legacy folder and "C/" the checklists folder.
class LegacyMigrationTest : public testing::ServiceTest {
 protected:
  // The import as at the start of an initial load, with its settings read,
  // announcing as on Windows so that the announcements can be seen. Kept
  // until the test ends.
  LegacyImport& service() {
    // Each call reads the settings file anew and so stands for another start. The import keeps
    // references to env and to its store, which is why the store is held by pointer: growing the
    // vector does not move it. A rename set on env after this call still takes effect.
    env.platform = Platform::windows;
    stores_.push_back(std::make_unique<SettingsStore>(env, settings_path()));
    stores_.back()->reload();
    imports_.push_back(std::make_unique<LegacyImport>(env, *stores_.back()));
    return *imports_.back();
  }

  // Gives the full path texts, the form in which the recent list and the announcements hold them.
  std::vector<std::string> texts_of(const std::vector<const char*>& places) const {
    std::vector<std::string> texts;
    for (const char* place : places) texts.push_back(at(place).string());
    return texts;
  }

  // The name is spelled out because its constant is local to legacy_migration.cc; the two have to
  // agree.
  fs::path backup() const { return legacy_state_path().parent_path() / "state.legacy.json"; }

  RecordingShell& shell = env.shell;
  // Declared before imports_ and so destroyed after it: an import refers to its store.
  std::vector<std::unique_ptr<SettingsStore>> stores_;
  std::vector<std::unique_ptr<LegacyImport>> imports_;
};

TEST_F(LegacyMigrationTest, StateImport) {
  struct Case {
    const char* name;
    const char* state;                 // state.json; nullptr: none
    std::vector<const char*> present;  // checklist files already there
    // Tasks become a checklist only when neither the checklists folder nor the legacy folder holds
    // one. The display settings are taken over in either case.
    std::vector<std::string> made;     // tasks of the checklist made; empty: none made
    const char* theme;
    const char* status_theme;
    bool welcome;
    // False only without a state file: the import then marks itself complete and returns before it
    // turns the shortcuts on. An unreadable state file still turns them on, since it is handled as
    // an empty object.
    bool forced;  // shortcuts shown
  };
  // Tasks that are numbers still count as tasks, with empty text, so [1, 2] makes a checklist of
  // two. A top-level array is not an object, so its theme is ignored and the defaults stand.
  const Case cases[] = {
      {"first start ever", nullptr, {}, {}, "light", "paper-light", false, false},
      {"tasks and no checklist anywhere",
       LEGACY_STATE,
       {},
       {"one", "two"},
       "dark",
       "dos-green",
       true,
       true},
      {"a checklist in the checklists folder",
       LEGACY_STATE,
       {"C/Mine.tkwl"},
       {},
       "dark",
       "dos-green",
       true,
       true},
      {"a checklist in the legacy folder",
       LEGACY_STATE,
       {"L/Old.tkwl"},
       {},
       "dark",
       "dos-green",
       true,
       true},
      {"tasks that are numbers",
       R"({"tasks": [1, 2]})",
       {},
       {"", ""},
       "light",
       "paper-light",
       false,
       true},
      {"top level an array", R"([{"theme": "dark"}])", {}, {}, "light", "paper-light", false, true},
      {"unreadable", "{\"theme\": \"dark\",", {}, {}, "light", "paper-light", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Settings left by the row before would say that the import is complete, and it would return
    // at once. Clearing both trees also removes the earlier backup and checklists.
    fs::remove_all(root / "data");
    fs::remove_all(root / "home");
    fs::create_directories(app_data_dir());
    shell.paths.clear();
    if (c.state != nullptr) {
      write_text(legacy_state_path(), c.state);
      // An old modification time, so that the comparison with the backup's time below fails if the
      // copy gets the current time.
      set_age(legacy_state_path(), 30);
    }
    for (const char* place : c.present) write_checklist(at(place));

    LegacyImport& api = service();
    FileWriteCounter writes(settings_path());
    api.migrate_state_if_needed();

    // One write on either path: the early return without a state file saves, and so does the end
    // of the full import.
    EXPECT_EQ(1, writes.take());
    const Settings stored = stored_settings();
    EXPECT_TRUE(stored.migration_complete);
    EXPECT_EQ(c.theme, stored.theme);
    EXPECT_EQ(c.status_theme, stored.status_theme);
    EXPECT_EQ(c.forced, stored.show_shortcuts);
    EXPECT_EQ(c.welcome, stored.welcome_hint_shown);
    EXPECT_TRUE(stored.show_status);
    EXPECT_FALSE(stored.focus_mode);

    const fs::path made = at("C/Checklist.tkwl");
    if (c.made.empty()) {
      EXPECT_FALSE(fs::exists(made));
      EXPECT_EQ("", stored.pending_launch_document);
      EXPECT_TRUE(shell.paths.empty());
    } else {
      EXPECT_EQ(c.made, task_texts(*load_document_if_available(made)));
      // The same path goes to three places: pending makes the coming launch open it, the recent
      // list keeps it, and the shell is told of it.
      EXPECT_EQ(made.string(), stored.pending_launch_document);
      EXPECT_EQ(std::vector<std::string>{made.string()}, stored.recent_files);
      EXPECT_EQ(std::vector<std::string>{made.string()}, shell.paths);
    }
    if (c.state != nullptr) {
      // The backup is a copy of the bytes, made whatever the state file holds, so the unreadable
      // and array rows have one too.
      EXPECT_EQ(c.state, read_text(backup()));
      EXPECT_EQ(fs::last_write_time(legacy_state_path()), fs::last_write_time(backup()));
    } else {
      EXPECT_FALSE(fs::exists(backup()));
    }
  }
}

// The first half shows that a backup already there is not overwritten and does not hinder the
// import. The second half runs the import again with the state file still in place.
TEST_F(LegacyMigrationTest, StateImportRunsOnceAndKeepsAnExistingBackup) {
  write_text(legacy_state_path(), LEGACY_STATE);
  write_text(backup(), "an older backup");
  LegacyImport& api = service();
  api.migrate_state_if_needed();
  EXPECT_EQ("an older backup", read_text(backup()));
  EXPECT_TRUE(fs::exists(at("C/Checklist.tkwl")));

  // With the checklist gone, the folders are as they were before the first import. Only the stored
  // migration_complete keeps the tasks from being made into a checklist again.
  fs::remove(at("C/Checklist.tkwl"));
  LegacyImport& again = service();
  FileWriteCounter writes(settings_path());
  again.migrate_state_if_needed();
  EXPECT_EQ(0, writes.take());
  EXPECT_FALSE(fs::exists(at("C/Checklist.tkwl")));
}

TEST_F(LegacyMigrationTest, FolderMove) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int>> legacy;  // legacy files and their age in hours
    std::vector<const char*> present;                 // checklists already there
    std::vector<const char*> recent;                  // the recent list before
    // Listed oldest first: the announcements go newest first, and the check at the end reverses
    // this list to compare them.
    std::vector<const char*> moved;                   // files that arrive
    std::vector<const char*> want_recent;             // empty: settings untouched
  };
  // Two stems that come to the same file name: through characters Windows
  // refuses in names where the system takes them, through white space there.
  const bool any_character = file_name_problem(native_path_style(), "a?b.tkwl").empty();
  const char* later = any_character ? "L/a?b.tkwl" : "L/a  b.tkwl";
  // The files are moved in order of their names, and this one sorts before `later`. It therefore
  // gets the plain name "a b" and the other "a b 1", whatever their ages.
  const char* first = any_character ? "L/a:b.tkwl" : "L/ a b.tkwl";
  // In the first row b is 1 hour old and a is 2. Newest first gives b, then a, each put at the
  // front of the recent list, so a ends up before b. In the third row both recent entries are
  // mapped to C/a b.tkwl, as nothing has moved yet, but the final list still names each file once.
  const Case cases[] = {
      {"two files, the legacy one in the recent list",
       {{"L/b.tkwl", 1}, {"L/a.tkwl", 2}},
       {},
       {"L/b.tkwl"},
       {"C/a.tkwl", "C/b.tkwl"},
       {"C/a.tkwl", "C/b.tkwl"}},
      {"a name already taken gets the next number",
       {{"L/x.tkwl", 1}},
       {"C/x.tkwl"},
       {"C/x.tkwl"},
       {"C/x 1.tkwl"},
       {"C/x 1.tkwl", "C/x.tkwl"}},
      {"stems that come to the same file name",
       {{later, 1}, {first, 2}},
       {},
       {later, first},
       {"C/a b.tkwl", "C/a b 1.tkwl"},
       {"C/a b.tkwl", "C/a b 1.tkwl"}},
      {"no checklist file in the legacy folder",
       {{"L/notes.txt", 1}},
       {"C/x.tkwl"},
       {"C/x.tkwl"},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(checklists());
    fs::remove_all(legacy());
    shell.paths.clear();
    for (const auto& [place, hours] : c.legacy) {
      write_checklist(at(place), {place});
      set_age(at(place), hours);
    }
    for (const char* place : c.present) write_checklist(at(place));
    Settings before = default_settings();
    before.migration_complete = true;
    // Stored as false, so that true afterwards can only come from the move.
    before.show_status = false;
    for (const char* place : c.recent) before.recent_files.push_back(at(place).string());
    store_settings(before);

    LegacyImport& api = service();
    FileWriteCounter writes(settings_path());
    api.move_checklists_to_portable_storage();

    for (const char* place : c.moved) EXPECT_TRUE(fs::exists(at(place))) << place;
    // Nothing moved, so the method returns before it changes the settings: neither the file nor
    // the list in memory may differ. The checks below do not fit this row, as notes.txt stays in
    // the legacy folder.
    if (c.want_recent.empty()) {
      EXPECT_EQ(0, writes.take());
      EXPECT_EQ(before.recent_files, api.settings().recent_files);
      continue;
    }
    // The settings are saved once after all files have moved, not once per file.
    EXPECT_EQ(1, writes.take());
    EXPECT_TRUE(fs::is_empty(legacy()));
    const Settings stored = stored_settings();
    EXPECT_EQ(texts_of(c.want_recent), stored.recent_files);
    EXPECT_TRUE(stored.show_shortcuts);
    EXPECT_TRUE(stored.show_status);
    // Newest first, each put in front of those before it.
    std::vector<std::string> announced = texts_of(c.moved);
    std::reverse(announced.begin(), announced.end());
    EXPECT_EQ(announced, shell.paths);
  }
}

TEST_F(LegacyMigrationTest, FolderMoveOfFifteenKeepsTheTwelveOldest) {
  std::vector<std::string> oldest_first;
  for (int i = 0; i < 15; ++i) {
    const std::string name = "L/f" + std::to_string(i) + ".tkwl";
    write_checklist(at(name));
    // f0 is 100 hours old and f14 is 86. They are put in front newest first, f14 to f0, so f0 ends
    // at the head of the list and f12 to f14 drop off its end, as it holds twelve. The
    // announcements are not limited and reach 15.
    set_age(at(name), 100 - i);
    if (i < 12) oldest_first.push_back(at("C/f" + std::to_string(i) + ".tkwl").string());
  }
  LegacyImport& api = service();
  api.move_checklists_to_portable_storage();
  EXPECT_EQ(oldest_first, stored_settings().recent_files);
  EXPECT_EQ(15u, shell.paths.size());
}

// A legacy folder the program may not change: its files can only be copied.
TEST_F(LegacyMigrationTest, FileThatCanOnlyBeCopiedIsBroughtInOnce) {
  // EACCES is not the cross-device error, so the import copies the file and does not try to delete
  // the source. The file itself stays where it is, as the function moves nothing.
  const auto read_only = [](const fs::path&, const fs::path&, std::error_code& ec) {
    ec.assign(EACCES, std::generic_category());
  };
  write_checklist(at("L/Plan.tkwl"), {"legacy"});
  set_age(at("L/Plan.tkwl"), 5);
  // Unlike the rows of the tables above, these starts build on one another: files, settings and
  // the list of files brought in carry over.
  struct Start {
    const char* name;
    const char* change;  // new task text of the legacy file before the start; nullptr: none
    const char* copied;  // the copy this start makes; nullptr: none
  };
  // The first start copies Plan and remembers its stamp, so the second skips it before any rename.
  // The rewritten file has another stamp, and since C/Plan.tkwl is taken it becomes "Plan 1"; the
  // fourth start knows that stamp too.
  const Start starts[] = {
      {"first start copies", nullptr, "C/Plan.tkwl"},
      {"identical copy under the same stem", nullptr, nullptr},
      {"changed content is a new copy", "changed", "C/Plan 1.tkwl"},
      {"identical copy under a numbered name", nullptr, nullptr},
  };
  // Copies expected so far: 1, 1, 2, 2 over the four starts.
  size_t files = 0;
  for (const Start& s : starts) {
    SCOPED_TRACE(s.name);
    if (s.change != nullptr) write_checklist(at("L/Plan.tkwl"), {s.change});
    LegacyImport& api = service();
    env.rename = read_only;
    FileWriteCounter writes(settings_path());
    api.move_checklists_to_portable_storage();

    EXPECT_TRUE(fs::exists(at("L/Plan.tkwl")));
    if (s.copied != nullptr) ++files;
    EXPECT_EQ(files, testing::count_files(checklists()));
    // A start that skips the file moves nothing and so leaves the settings file alone.
    EXPECT_EQ(s.copied != nullptr ? 1 : 0, writes.take());
    if (s.copied != nullptr) {
      EXPECT_EQ(read_text(at("L/Plan.tkwl")), read_text(at(s.copied)));
      EXPECT_EQ(fs::last_write_time(at("L/Plan.tkwl")), fs::last_write_time(at(s.copied)));
      EXPECT_EQ(at(s.copied).string(), stored_settings().recent_files.front());
    }
  }

  // The copy, saved and renamed since, is still what was brought in.
  write_checklist(at("C/Plan 1.tkwl"), {"changed", "and edited"});
  // No file in the checklists folder now has both the legacy file's bytes and a name built on
  // "Plan", so a search for an identical copy would find none. Only the remembered stamp prevents
  // a third file.
  fs::rename(at("C/Plan 1.tkwl"), at("C/Edited.tkwl"));
  Settings settings = stored_settings();
  settings.recent_files = {at("C/Edited.tkwl").string()};
  store_settings(settings);
  LegacyImport& api = service();
  env.rename = read_only;
  api.move_checklists_to_portable_storage();
  EXPECT_EQ(files, testing::count_files(checklists()));
  EXPECT_EQ(std::vector<std::string>{at("C/Edited.tkwl").string()}, stored_settings().recent_files);
}

// Across file systems a move is a copy and a delete; a legacy folder that
// keeps its files (read-only to this user) must not get a copy per start.
TEST_F(LegacyMigrationTest, FileThatCannotLeaveAnotherFileSystemIsBroughtInOnce) {
  // Permissions do not hold back a privileged user, so the starts have to run as another one.
  if (!testing::CAN_RUN_AS_OTHER_USER)
    GTEST_SKIP() << "needs another user (fork and setuid), which Windows has no form of";
  write_checklist(at("L/Far.tkwl"), {"far"});
  write_checklist(at("C/Here.tkwl"), {"here"});
  testing::open_to_everyone(root);
  // Others may read and search the legacy folder but not write to it. Deleting a file needs write
  // permission on its folder, so the copy succeeds and the delete fails.
  fs::permissions(legacy(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec |
                                fs::perms::group_read | fs::perms::group_exec);
  // The starts run in a process of their own, so results come back as its exit status and not
  // through test expectations.
  const int status = testing::exit_status_as_user([&] {
    for (int start = 0; start < 3; ++start) {
      LegacyImport& api = service();
      env.rename = [](const fs::path&, const fs::path&, std::error_code& ec) {
        ec.assign(EXDEV, std::generic_category());
      };
      api.move_checklists_to_portable_storage();
      if (!fs::exists(at("L/Far.tkwl"))) return 4;
      // Two files are right: Here and one copy of Far. The first start copies Far, cannot delete
      // it and remembers its stamp; the next two skip it. A surplus copy at the second start would
      // give 5 + 1 = 6.
      if (testing::count_files(checklists()) != 2) return 5 + start;
    }
    return 0;
  });
  EXPECT_EQ(0, status) << "3: no user, 4: the legacy file went, 5-7: copies at start 1-3";
  EXPECT_EQ(std::vector<std::string>{"far"},
            task_texts(*load_document_if_available(at("C/Far.tkwl"))));
}

TEST_F(LegacyMigrationTest, FailedMovesFallBack) {
  // Across file systems a move is a copy and a delete.
  write_checklist(at("L/Far.tkwl"), {"far"});
  set_age(at("L/Far.tkwl"), 3);
  // Read now, because the legacy file is gone once the import has run.
  const fs::file_time_type time = fs::last_write_time(at("L/Far.tkwl"));
  LegacyImport& api = service();
  // EXDEV compares equal to std::errc::cross_device_link, which makes the import delete the source
  // after copying it.
  env.rename = [](const fs::path&, const fs::path&, std::error_code& ec) {
    ec.assign(EXDEV, std::generic_category());
  };
  api.move_checklists_to_portable_storage();
  EXPECT_FALSE(fs::exists(at("L/Far.tkwl")));
  EXPECT_EQ(std::vector<std::string>{"far"},
            task_texts(*load_document_if_available(at("C/Far.tkwl"))));
  EXPECT_EQ(time, fs::last_write_time(at("C/Far.tkwl")));

  // Across file systems the legacy file goes even when an identical copy is
  // already there, so the legacy folder is emptied as by any move; that copy
  // is the one a start cut short between its copy and its delete made, and
  // no second one is made.
  write_checklist(at("L/Far.tkwl"), {"far"});
  // Copied from C/Far.tkwl to make the two files equal byte for byte, which is what the search for
  // an earlier copy compares. Content that differed at all would be brought in as "Far 1".
  fs::copy_file(at("C/Far.tkwl"), at("L/Far.tkwl"), fs::copy_options::overwrite_existing);
  LegacyImport& again = service();
  env.rename = [](const fs::path&, const fs::path&, std::error_code& ec) {
    ec.assign(EXDEV, std::generic_category());
  };
  again.move_checklists_to_portable_storage();
  EXPECT_FALSE(fs::exists(at("L/Far.tkwl")));
  EXPECT_EQ(1u, testing::count_files(checklists()));
  // The copy found counts as moved, so it goes to the front of the recent list like a file that
  // has just arrived.
  EXPECT_EQ(at("C/Far.tkwl").string(), stored_settings().recent_files.front());

  // An entry that can be neither moved nor copied stays, and nothing is saved.
  fs::create_directories(at("L/Folder.tkwl"));
  LegacyImport& stuck = service();
  env.rename = [](const fs::path&, const fs::path&, std::error_code& ec) {
    ec.assign(EACCES, std::generic_category());
  };
  FileWriteCounter writes(settings_path());
  stuck.move_checklists_to_portable_storage();
  EXPECT_EQ(0, writes.take());
  EXPECT_TRUE(fs::is_directory(at("L/Folder.tkwl")));
  EXPECT_FALSE(fs::exists(at("C/Folder.tkwl")));
}

// The backup is tried before the state file, and the first one that yields tasks is used. A source
// that is missing, unreadable, not an object or without tasks is passed over.
TEST_F(LegacyMigrationTest, LastResortRestore) {
  struct Case {
    const char* name;
    const char* backup;  // state.legacy.json; nullptr: none
    const char* state;   // state.json; nullptr: none
    std::vector<const char*> present;
    std::vector<std::string> made;  // empty: nothing restored
  };
  const char* const BACKUP = R"({"tasks": [{"text": "from the backup"}]})";
  // The fifth row fails in two ways: the backup's "tasks" is a string and yields none, and the
  // state file's top level is an array, so its tasks are never looked at.
  const Case cases[] = {
      {"backup without tasks, state with tasks",
       R"({"tasks": []})",
       LEGACY_STATE,
       {},
       {"one", "two"}},
      {"the backup comes first", BACKUP, LEGACY_STATE, {}, {"from the backup"}},
      {"an unreadable backup is passed over", "[", LEGACY_STATE, {}, {"one", "two"}},
      {"a checklist file exists", BACKUP, LEGACY_STATE, {"C/Mine.tkwl"}, {}},
      {"no tasks anywhere", R"({"tasks": "many"})", R"([{"tasks": [1]}])", {}, {}},
      {"no legacy files", nullptr, nullptr, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root / "data");
    fs::create_directories(app_data_dir());
    shell.paths.clear();
    if (c.backup != nullptr) write_text(backup(), c.backup);
    if (c.state != nullptr) write_text(legacy_state_path(), c.state);
    for (const char* place : c.present) write_checklist(at(place));
    // Leaves the recent list empty, so the restored checklist must be its only entry below.
    store_migrated_settings();

    LegacyImport& api = service();
    FileWriteCounter writes(settings_path());
    api.restore_last_resort_document();

    const fs::path made = at("C/Checklist.tkwl");
    if (c.made.empty()) {
      EXPECT_EQ(0, writes.take());
      EXPECT_FALSE(fs::exists(made));
      continue;
    }
    EXPECT_EQ(1, writes.take());
    EXPECT_EQ(c.made, task_texts(*load_document_if_available(made)));
    const Settings stored = stored_settings();
    EXPECT_EQ(std::vector<std::string>{made.string()}, stored.recent_files);
    // Unlike the state import, the restore sets no pending document. The launch finds the
    // checklist at the head of the recent list instead.
    EXPECT_EQ("", stored.pending_launch_document);
    EXPECT_TRUE(stored.show_shortcuts);
    EXPECT_EQ(std::vector<std::string>{made.string()}, shell.paths);
  }
}

// Whole starts: the stages run in order inside the initial load.
TEST_F(LegacyMigrationTest, StartsAfterAnUpgrade) {
  {
    SCOPED_TRACE("first start ever");
    FileWriteCounter writes(settings_path());
    const ClientState state = ChecklistApi(settings_path(), std::nullopt, false).load_state();
    EXPECT_EQ(at("C/Checklist.tkwl").string(), state.document_path);
    // One write by the import, which marks itself complete, and one that records the new checklist
    // as recent.
    EXPECT_EQ(2, writes.take());
    EXPECT_TRUE(stored_settings().migration_complete);
    fs::remove_all(root / "data");
    fs::create_directories(app_data_dir());
  }
  {
    SCOPED_TRACE("the legacy state's tasks open, even with a new checklist asked");
    write_text(legacy_state_path(), LEGACY_STATE);
    // A new checklist is asked for, but the import has stored its own as pending, and that is
    // looked at first. Otherwise the empty "Checklist 1" would open.
    const ClientState state = ChecklistApi(settings_path(), std::nullopt, true).load_state();
    EXPECT_EQ(at("C/Checklist.tkwl").string(), state.document_path);
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), task_texts(state.tasks));
    EXPECT_EQ("dark", state.theme);
    EXPECT_EQ("", stored_settings().pending_launch_document);
  }
  {
    SCOPED_TRACE("every checklist deleted: restored from the legacy tasks");
    // The import is already complete and does not run again, so the tasks come from the last
    // stage, which finds the folder without a checklist. The name is free again and is reused.
    fs::remove_all(checklists());
    const ClientState state = ChecklistApi(settings_path(), std::nullopt, false).load_state();
    EXPECT_EQ(at("C/Checklist.tkwl").string(), state.document_path);
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), task_texts(state.tasks));
  }
  {
    SCOPED_TRACE("display settings saved later win over the legacy state");
    ChecklistApi api(settings_path(), std::nullopt, false, env);
    Json page = client_state_to_json(api.load_state());
    // Both values differ from what an import would leave: the legacy theme is dark, and each stage
    // that brings something in turns the shortcuts on. They survive only if the next start imports
    // nothing.
    page["theme"] = "light";
    page["showShortcuts"] = false;
    api.save_state(page);
    const ClientState state = ChecklistApi(settings_path(), std::nullopt, false).load_state();
    EXPECT_EQ("light", state.theme);
    EXPECT_FALSE(state.show_shortcuts);
  }
  {
    SCOPED_TRACE("legacy files move in and the oldest opens");
    write_checklist(at("L/b.tkwl"), {"b"});
    // b is 1 hour old and a is 2, so a is put in front last and opens as the first recent entry.
    // The checklist from the earlier blocks stays in the list behind both.
    set_age(at("L/b.tkwl"), 1);
    write_checklist(at("L/a.tkwl"), {"a"});
    set_age(at("L/a.tkwl"), 2);
    const ClientState state = ChecklistApi(settings_path(), std::nullopt, false).load_state();
    EXPECT_EQ(at("C/a.tkwl").string(), state.document_path);
    EXPECT_EQ(texts_of({"C/a.tkwl", "C/b.tkwl", "C/Checklist.tkwl"}),
              stored_settings().recent_files);
  }
}

}  // namespace
}  // namespace tickwell
