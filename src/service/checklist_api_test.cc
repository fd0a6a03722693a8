// The page's save, create and rename, and what a failure leaves behind.
#include "service/checklist_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "records/checklist.h"
#include "records/client_state.h"
#include "records/clock.h"
#include "records/values.h"
#include "service/service_test_support.h"
#include "storage/locations.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;
using testing::FileWriteCounter;
using testing::task_texts;
using testing::write_checklist;
using testing::write_text;

// Runs the checklist service against real files below a test folder. A test lays out checklists
// and settings, gets a service through opened() or builds one directly, calls an operation, and
// compares what the caller receives, what the service caches and what the disk holds. Times are in
// milliseconds since 1970, and the constant below lies in the past, so a kept creation time cannot
// be mistaken for the time of the run. Tables either clear the folders for each row or let the
// rows build on one another, in which case their order matters.
constexpr std::int64_t CREATED = 1'700'000'000'000;

class ChecklistApiTest : public testing::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    store_migrated_settings();
  }

  // The document as the file stores it (its stored name, not the stem).
  static Json stored(const fs::path& path) { return read_record_file(path).value_or(Json()); }
};

TEST_F(ChecklistApiTest, SaveStateWritesTheChecklistAsTheStateSays) {
  struct Case {
    const char* name;
    // A null set here is a present member, which is not the same as one listed in erase: a null
    // name is stored as "Checklist", while a missing name falls back to the file's stem, "Plan".
    Json changes;                    // members set on the state the page received
    std::vector<const char*> erase;  // members the page leaves out
    const char* writes;              // the file written, which becomes current
    const char* want_name;
    std::vector<std::string> want_tasks;
    std::int64_t want_created;  // 0: the time of the save
    std::int64_t want_updated;  // 0: the time of the save
  };
  // Far later than the clock of a run (about the year 2096). The row using it expects the same
  // value as the update time, so a checklist is not stored as updated before it was created.
  const std::int64_t FUTURE = 4'000'000'000'000;
  const Case cases[] = {
      {"as received", Json::object(), {}, "C/Plan.tkwl", "Plan", {"a", "b"}, CREATED, 0},
      {"a name other than the stem is stored",
       {{"checklistName", "Other"}},
       {},
       "C/Plan.tkwl",
       "Other",
       {"a", "b"},
       CREATED,
       0},
      {"no name: the stem",
       Json::object(),
       {"checklistName"},
       "C/Plan.tkwl",
       "Plan",
       {"a", "b"},
       CREATED,
       0},
      {"empty name",
       {{"checklistName", ""}},
       {},
       "C/Plan.tkwl",
       "Checklist",
       {"a", "b"},
       CREATED,
       0},
      {"null name",
       {{"checklistName", nullptr}},
       {},
       "C/Plan.tkwl",
       "Checklist",
       {"a", "b"},
       CREATED,
       0},
      {"no creation time: now",
       Json::object(),
       {"documentCreatedAt"},
       "C/Plan.tkwl",
       "Plan",
       {"a", "b"},
       0,
       0},
      {"creation time in the future",
       {{"documentCreatedAt", FUTURE}},
       {},
       "C/Plan.tkwl",
       "Plan",
       {"a", "b"},
       FUTURE,
       FUTURE},
      {"tasks not an array", {{"tasks", "x"}}, {}, "C/Plan.tkwl", "Plan", {}, CREATED, 0},
      {"no tasks", Json::object(), {"tasks"}, "C/Plan.tkwl", "Plan", {}, CREATED, 0},
      {"blank path: the current file",
       {{"documentPath", " \t "}},
       {},
       "C/Plan.tkwl",
       "Plan",
       {"a", "b"},
       CREATED,
       0},
      {"path in a new folder elsewhere",
       {{"documentPath", "other/deep/Trip.tkwl"}},
       {},
       "other/deep/Trip.tkwl",
       "Plan",
       {"a", "b"},
       CREATED,
       0},
      {"surrounding white space is part of the path",
       {{"documentPath", "other/ Trip.tkwl "}},
       {},
       "other/ Trip.tkwl ",
       "Plan",
       {"a", "b"},
       CREATED,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share file names, so a file left by the row before could pass for this row's
    // result. Both folders go, and the one checklist each row starts from is written anew.
    fs::remove_all(checklists());
    fs::remove_all(at("other"));
    write_checklist(at("C/Plan.tkwl"), {"a", "b"}, CREATED);
    ChecklistApi& api = opened(at("C/Plan.tkwl"));
    // Starting from the state the service itself hands out means that a row differs from a plain
    // save only in the members it names.
    Json state = client_state_to_json(api.load_state());
    // The key is compared before the value is read as a string, because other rows hold null,
    // numbers or text under their keys and get<std::string>() throws on the first two. A blank
    // path is passed on unchanged, since joining it to the root would make it a real path and miss
    // the fallback to the current file.
    for (const auto& [key, value] : c.changes.items()) {
      // Page paths in the table are below the test's root.
      state[key] = key == "documentPath" && !is_blank(value.get<std::string>())
                       ? Json(at(value.get<std::string>()).string())
                       : value;
    }
    for (const char* key : c.erase) state.erase(key);

    // The clock is read on both sides of the save. A time taken during it must lie between the two
    // readings, ends included, as all three can fall within the same millisecond.
    const std::int64_t before = now_ms();
    EXPECT_EQ(Json({{"ok", true}}), api.save_state(state));
    const std::int64_t after = now_ms();

    const fs::path written = at(c.writes);
    const Json file = stored(written);
    // An unreadable file comes back from stored() as a null value, whose members cannot be looked
    // up below, so this stops the whole test and not just the row.
    ASSERT_TRUE(file.is_object());
    EXPECT_EQ(c.want_name, file["name"]);
    const auto in_save = [&](std::int64_t t) { return t >= before && t <= after; };
    const std::int64_t created = file["created_at"];
    const std::int64_t updated = file["updated_at"];
    // A zero in the table selects the range check. Without documentCreatedAt, for example,
    // want_created is 0 and the stored time has to fall within the save; with 1'700'000'000'000 it
    // has to match exactly.
    EXPECT_TRUE(c.want_created ? created == c.want_created : in_save(created)) << created;
    EXPECT_TRUE(c.want_updated ? updated == c.want_updated : in_save(updated)) << updated;
    EXPECT_EQ(c.want_tasks, task_texts(*load_document_if_available(written)));

    // The cache has to agree with the file just written. This matters most for the rows that save
    // to another path, because later operations work on the path cached here.
    const ClientState cached = api.load_state();
    EXPECT_EQ(written.string(), cached.document_path);
    EXPECT_EQ(c.want_name, cached.checklist_name);
    EXPECT_EQ(created, cached.document_created_at);
    EXPECT_EQ(written.string(), stored_settings().recent_files.front());
  }
}

TEST_F(ChecklistApiTest, SaveStateTakesDisplaySettingsAndKeepsItsOwnList) {
  write_checklist(at("C/Plan.tkwl"));
  write_checklist(at("other/a.tkwl"));
  Settings settings = default_settings();
  settings.migration_complete = true;
  // Only other/a.tkwl exists on disk. The entry for gone.tkwl is there to be dropped, which is why
  // the expected list further down has two entries: the opened checklist and then a.tkwl.
  settings.recent_files = {at("other/a.tkwl").string(), at("other/gone.tkwl").string()};
  settings.pending_launch_document = at("other/a.tkwl").string();
  store_settings(settings);
  // A requested document wins over the pending one, which therefore stays.
  ChecklistApi& api = opened(at("C/Plan.tkwl"));

  Json state = client_state_to_json(api.load_state());
  state["theme"] = "dark";
  state["focusMode"] = true;
  state["showShortcuts"] = true;
  state["showStatus"] = false;
  state["statusTheme"] = "dos-green";
  // A number in place of a boolean: the 1 has to end up as true in the stored settings.
  state["welcomeHintShown"] = 1;
  FileWriteCounter writes(settings_path());
  api.save_state(state);

  // One write stores the display settings before the document is written, the other updates the
  // recent files after it.
  EXPECT_EQ(2, writes.take());
  // Copying the settings stored at the start makes the comparison cover the untouched members too,
  // among them the pending document and the migration mark.
  Settings want = settings;
  want.theme = "dark";
  want.show_shortcuts = true;
  want.show_status = false;
  want.status_theme = "dos-green";
  want.welcome_hint_shown = true;
  want.recent_files = {at("C/Plan.tkwl").string(), at("other/a.tkwl").string()};
  EXPECT_EQ(want, stored_settings());
  const ClientState cached = api.load_state();
  EXPECT_EQ("dark", cached.theme);
  // The page sent focusMode as true, yet the service keeps it false: unlike the theme, it is not
  // taken over from a saved state.
  EXPECT_FALSE(cached.focus_mode);
}

TEST_F(ChecklistApiTest, SaveStateWithoutAnyPathCreatesTheNextChecklist) {
  write_checklist(at("C/Checklist.tkwl"), {"keep"});
  ChecklistApi api(settings_path(), std::nullopt, false, env);  // no initial load: no current file
  // The nested braces build an object whose "tasks" is an array of one object with the text "new".
  // It has no documentPath, and the service has no current file to fall back on.
  api.save_state({{"tasks", {{{"text", "new"}}}}});
  // "Checklist" is taken, so the number 1 is added. The check on the older file below shows that
  // its tasks were not overwritten.
  const fs::path created = at("C/Checklist 1.tkwl");
  EXPECT_EQ(std::vector<std::string>{"new"}, task_texts(*load_document_if_available(created)));
  EXPECT_EQ(std::vector<std::string>{"keep"},
            task_texts(*load_document_if_available(at("C/Checklist.tkwl"))));
  EXPECT_EQ(created, *api.current_document_path());
}

TEST_F(ChecklistApiTest, SaveStateRefusesANonObjectAndWritesNothing) {
  write_checklist(at("C/Plan.tkwl"), {"a"});
  ChecklistApi& api = opened(at("C/Plan.tkwl"));
  const std::string before = testing::read_text(at("C/Plan.tkwl"));
  FileWriteCounter writes(settings_path());
  // One value for each JSON kind of interest: number, string, null and array. The refusal has to
  // come before the first write, since a save otherwise begins by storing the display settings.
  for (const Json& state : {Json(5), Json("x"), Json(nullptr), Json::array()}) {
    SCOPED_TRACE(state.dump());
    EXPECT_THROW(api.save_state(state), std::runtime_error);
  }
  EXPECT_EQ(0, writes.take());
  EXPECT_EQ(before, testing::read_text(at("C/Plan.tkwl")));
}

TEST_F(ChecklistApiTest, CreateChecklistNamesTheNewFile) {
  write_checklist(at("other/Start.tkwl"), {"start"});
  ChecklistApi& api = opened(at("other/Start.tkwl"));
  const std::string start_bytes = testing::read_text(at("other/Start.tkwl"));
  struct Case {
    // Leaving the name out and passing JSON null are separate inputs. The first reaches the
    // service as a null pointer, the second as a pointer to a null value.
    std::optional<Json> name;  // nullopt: left out
    const char* want;
  };
  // Nothing is cleared between these rows, so their order counts: the three without a usable name
  // take "Checklist", "Checklist 1" and "Checklist 2" in turn. The others show white space being
  // trimmed and runs of it reduced to one space, characters unfit for file names disappearing, and
  // the number 7 becoming text.
  const Case cases[] = {
      {std::nullopt, "Checklist"},      {Json(""), "Checklist 1"},
      {Json(nullptr), "Checklist 2"},   {Json("  Weekly \t  plan "), "Weekly plan"},
      {Json("Q3: plans?"), "Q3 plans"}, {Json(7), "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    FileWriteCounter writes(settings_path());
    const ClientState state = api.create_checklist(c.name ? &*c.name : nullptr);
    const fs::path path = checklists() / (std::string(c.want) + ".tkwl");
    EXPECT_EQ(c.want, state.checklist_name);
    EXPECT_EQ(path.string(), state.document_path);
    EXPECT_TRUE(state.tasks.empty());
    EXPECT_EQ(c.want, stored(path)["name"]);
    // Creating stores no display settings, so the single write is the one that puts the new path
    // at the head of the recent files.
    EXPECT_EQ(1, writes.take());
    EXPECT_EQ(path.string(), stored_settings().recent_files.front());
    // The returned state and the cached one must be equal, or the page and the service would go on
    // from different checklists.
    EXPECT_EQ(state, api.load_state());
  }
  // Moving on to new checklists must not rewrite the one that was open before, hence the
  // comparison byte for byte.
  EXPECT_EQ(start_bytes, testing::read_text(at("other/Start.tkwl")));
}

TEST_F(ChecklistApiTest, CreateChecklistTakesTheSettingsFileAsItIsNow) {
  write_checklist(at("C/Plan.tkwl"));
  ChecklistApi& api = opened(at("C/Plan.tkwl"));
  // Changes the settings behind the service's back, after it was opened. The theme in the result
  // shows that the file was read again, and the status theme on disk shows that older values were
  // not written over the change.
  Settings changed = stored_settings();
  changed.theme = "dark";
  changed.status_theme = "pda-blue";
  store_settings(changed);
  const ClientState state = api.create_checklist();
  EXPECT_EQ("dark", state.theme);
  EXPECT_EQ("pda-blue", stored_settings().status_theme);
}

TEST_F(ChecklistApiTest, RenameChecklistChoosesTheFileAndDropsTheOldOne) {
  struct Case {
    const char* name;
    std::vector<const char*> files;
    const char* current;
    const char* to;
    const char* want;  // the target; its stem is the checklist's name
    std::vector<const char*> gone;
  };
  // Names are tried in the order plain, 1, 2 and so on, and the checklist's own file counts as
  // free. "Checklist 1" renamed to "Checklist" finds the plain name taken by another file and then
  // meets itself, so it stays. With "Taken" and "Taken 2" present, the gap at 1 is used. In "Q3:
  // a/b?" the slash leaves a space, giving "Q3 a b".
  const Case cases[] = {
      {"same name rewrites the same file",
       {"C/Plan.tkwl"},
       "C/Plan.tkwl",
       "Plan",
       "C/Plan.tkwl",
       {}},
      {"own numbered name is met first",
       {"C/Checklist.tkwl", "C/Checklist 1.tkwl"},
       "C/Checklist 1.tkwl",
       "Checklist",
       "C/Checklist 1.tkwl",
       {}},
      {"taken name gets the lowest free number",
       {"C/Plan.tkwl", "C/Taken.tkwl", "C/Taken 2.tkwl"},
       "C/Plan.tkwl",
       "Taken",
       "C/Taken 1.tkwl",
       {"C/Plan.tkwl"}},
      {"characters files may not hold",
       {"C/Plan.tkwl"},
       "C/Plan.tkwl",
       "Q3: a/b?",
       "C/Q3 a b.tkwl",
       {"C/Plan.tkwl"}},
      {"a checklist elsewhere stays in its folder",
       {"other/Trip.tkwl"},
       "other/Trip.tkwl",
       "Voyage",
       "other/Voyage.tkwl",
       {"other/Trip.tkwl"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(checklists());
    fs::remove_all(at("other"));
    for (const char* file : c.files) write_checklist(at(file), {"t"}, CREATED);
    ChecklistApi& api = opened(at(c.current));
    FileWriteCounter writes(settings_path());
    const Json name(c.to);
    const std::int64_t before = now_ms();
    const ClientState state = api.rename_checklist(&name);

    const fs::path target = at(c.want);
    EXPECT_EQ(target.string(), state.document_path);
    EXPECT_EQ(target.stem().string(), state.checklist_name);
    EXPECT_EQ(target.stem().string(), stored(target)["name"]);
    EXPECT_EQ(std::vector<std::string>{"t"}, task_texts(state.tasks));
    // A rename keeps the creation time from the old file and renews only the update time.
    EXPECT_EQ(CREATED, state.document_created_at);
    EXPECT_GE(state.document_updated_at, before);
    // Each file laid out for the row must be either gone or still there, so deleting a bystander
    // such as "Taken 2" fails as well. The string_view makes the search compare characters; two
    // const char pointers would be compared by address.
    for (const char* file : c.files) {
      const bool deleted =
          std::find(c.gone.begin(), c.gone.end(), std::string_view(file)) != c.gone.end();
      EXPECT_EQ(!deleted, fs::exists(at(file))) << file;
    }
    EXPECT_EQ(1, writes.take());
    const std::vector<std::string> recent = stored_settings().recent_files;
    EXPECT_EQ(target.string(), recent.front());
    // The old path has to leave the recent files along with the file, or the list would name a
    // checklist that no longer exists.
    for (const char* file : c.gone) {
      EXPECT_EQ(recent.end(), std::find(recent.begin(), recent.end(), at(file).string()));
    }
  }
}

// A name longer than a file name may be gives a file whose name is cut to
// fit; the checklist keeps the whole name.
TEST_F(ChecklistApiTest, NamesTooLongForAFileNameAreKeptWhole) {
  write_checklist(at("C/Plan.tkwl"), {"t"});
  ChecklistApi& api = opened(at("C/Plan.tkwl"));
  std::string name = "Trip";
  // "Trip" has 4 bytes and each addition 12, as the two umlauts take two bytes each, so the loop
  // ends at 4 + 33 * 12 = 400 bytes. The literal is split after \x9C because a hex escape takes in
  // every hex digit that follows, and the "be" of the next part would belong to it.
  while (name.size() < 400)
    name +=
        " \xC3\x9C"
        "berl\xC3\xA4nge";
  const Json asked(name);

  const ClientState renamed = api.rename_checklist(&asked);
  const fs::path target = path_from_text(renamed.document_path);
  EXPECT_EQ(checklists(), target.parent_path());
  // The limit of 255 covers the extension too, so the stem has to be cut further than that.
  EXPECT_LE(path_text(target.filename()).size(), 255u);
  // rfind with position 0 tests only the start of the string: the stem must be an uninterrupted
  // beginning of the full name, not some shortened or altered form.
  EXPECT_EQ(0u, name.rfind(path_text(target.stem()), 0)) << renamed.document_path;
  EXPECT_EQ(name, renamed.checklist_name);
  EXPECT_EQ(name, stored(target)["name"]);
  EXPECT_EQ(std::vector<std::string>{"t"}, task_texts(renamed.tasks));
  EXPECT_FALSE(fs::exists(at("C/Plan.tkwl")));

  // The renamed checklist already occupies the cut file name, so the same request collides with
  // it. The index goes to both the full name and the file name.
  const ClientState created = api.create_checklist(&asked);
  EXPECT_EQ(name + " 1", created.checklist_name);
  // The same cut (shorter on Windows, where the whole path has a limit too)
  // with the index after it.
  const std::string created_stem = path_text(path_from_text(created.document_path).stem());
  // Checked with ASSERT because the next line takes two characters off the stem, and the unsigned
  // size would wrap around for a shorter one.
  ASSERT_TRUE(created_stem.ends_with(" 1")) << created.document_path;
  EXPECT_EQ(0u, name.rfind(created_stem.substr(0, created_stem.size() - 2), 0));
  // Guards against a cut that satisfies the limit by throwing away far more of the name than it
  // needs to.
  EXPECT_GT(created_stem.size(), 150u);
  EXPECT_EQ(name + " 1", stored(created.document_path)["name"]);
}

TEST_F(ChecklistApiTest, RenameChecklistTakesTasksAndTimeFromAnObjectState) {
  struct Case {
    const char* name;
    std::optional<Json> state;
    std::vector<std::string> want_tasks;
    std::int64_t want_created;
  };
  // Tasks and creation time are decided separately. A state whose tasks are no array empties the
  // list, yet with no time of its own it leaves the stored creation time in place; a state that is
  // not an object changes neither.
  const Case cases[] = {
      {"no state keeps the stored checklist", std::nullopt, {"a", "b"}, CREATED},
      {"the page's tasks and time",
       Json{{"tasks", {{{"text", "x"}}}}, {"documentCreatedAt", 5}},
       {"x"},
       5},
      {"a state that is not an object counts as none", Json(5), {"a", "b"}, CREATED},
      {"tasks that are not an array give none", Json{{"tasks", "nope"}}, {}, CREATED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(checklists());
    write_checklist(at("C/Plan.tkwl"), {"a", "b"}, CREATED);
    ChecklistApi& api = opened(at("C/Plan.tkwl"));
    const Json name("Renamed");
    // A null pointer stands for a call without a state, as opposed to the row that passes the
    // number 5.
    api.rename_checklist(&name, c.state ? &*c.state : nullptr);
    const std::optional<Document> written = load_document_if_available(at("C/Renamed.tkwl"));
    ASSERT_TRUE(written);
    EXPECT_EQ(c.want_tasks, task_texts(*written));
    EXPECT_EQ(c.want_created, written->created_at);
  }
}

TEST_F(ChecklistApiTest, RenameChecklistWithoutCurrentFile) {
  // No initial load and no usable path in the state: a new checklist.
  ChecklistApi fresh(settings_path(), std::nullopt, false, env);
  const Json name("Trip");
  const Json blank_path = {{"documentPath", "  "}, {"tasks", {{{"text", "ignored"}}}}};
  const ClientState created = fresh.rename_checklist(&name, &blank_path);
  EXPECT_EQ(at("C/Trip.tkwl").string(), created.document_path);
  // The tasks sent along are dropped: with no file to rename, the call acts like creating a
  // checklist of that name.
  EXPECT_TRUE(created.tasks.empty());

  // The state names the file to rename.
  write_checklist(at("other/Old.tkwl"), {"o"}, CREATED);
  ChecklistApi by_state(settings_path(), std::nullopt, false, env);
  const Json with_path = {{"documentPath", at("other/Old.tkwl").string()}};
  const Json voyage("Voyage");
  EXPECT_EQ(at("other/Voyage.tkwl").string(),
            by_state.rename_checklist(&voyage, &with_path).document_path);
  EXPECT_FALSE(fs::exists(at("other/Old.tkwl")));

  // A folder named as the file to rename is no checklist: it is not removed.
  fs::create_directories(at("other/Empty"));
  ChecklistApi by_folder(settings_path(), std::nullopt, false, env);
  const Json folder_path = {{"documentPath", at("other/Empty").string()}};
  // The new file goes beside the folder, not into it. "Voyage" was taken by the step before, hence
  // the 1.
  EXPECT_EQ(at("other/Voyage 1.tkwl").string(),
            by_folder.rename_checklist(&voyage, &folder_path).document_path);
  EXPECT_TRUE(fs::is_directory(at("other/Empty")));
  fs::remove(at("other/Voyage 1.tkwl"));

  // A relative path without a folder part stays in that form: no "./".
  const fs::path working = fs::current_path();
  fs::current_path(at("other"));
  ChecklistApi relative(settings_path(), std::nullopt, false, env);
  const Json bare_path = {{"documentPath", "Voyage.tkwl"}};
  const Json trek("Trek");
  const ClientState renamed = relative.rename_checklist(&trek, &bare_path);
  fs::current_path(working);
  EXPECT_EQ("Trek.tkwl", renamed.document_path);
  EXPECT_TRUE(fs::exists(at("other/Trek.tkwl")));
  // The relative rename took Voyage.tkwl away. It is written again because the last part needs a
  // file to open before it can vanish.
  write_checklist(at("other/Voyage.tkwl"), {"o"}, CREATED);
  fs::remove(at("other/Trek.tkwl"));

  // The current file vanished: written anew under the new name, from now.
  ChecklistApi& api = opened(at("other/Voyage.tkwl"));
  fs::remove(at("other/Voyage.tkwl"));
  const Json again("Again");
  const std::int64_t before = now_ms();
  const ClientState state = api.rename_checklist(&again);
  EXPECT_EQ(at("other/Again.tkwl").string(), state.document_path);
  EXPECT_TRUE(state.tasks.empty());
  // The vanished file carried the fixed creation time. A time from this run shows that the
  // checklist was started afresh and not filled in from the cached state.
  EXPECT_GE(state.document_created_at, before);
}

// The file just written is never deleted because another name leads to it.
TEST_F(ChecklistApiTest, RenameChecklistKeepsAFileReachedByAnotherName) {
  if (native_platform() == Platform::windows)
    GTEST_SKIP() << "Windows lets only a privileged user make symbolic links";
  struct Case {
    const char* name;
    const char* link;     // a symbolic link ...
    const char* link_to;  // ... to this file
    const char* current;  // the current path, as the page saved it
    const char* to;
    const char* want;
  };
  // In both rows the old and new paths lead to the same file. The target therefore counts as the
  // checklist's own and gets no number, and the removal of the old name that normally ends a
  // rename has to be left out. In the first row, deleting real.tkwl could leave Alias pointing at
  // nothing.
  const Case cases[] = {
      {"the new name is a link to the current file", "C/Alias.tkwl", "real.tkwl", "C/real.tkwl",
       "Alias", "C/Alias.tkwl"},
      {"the current name is a link to the new name", "C/x.tkwl", "Real.tkwl", "C/x.tkwl", "Real",
       "C/Real.tkwl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(checklists());
    write_checklist(checklists() / c.link_to);
    // The link holds a bare file name, which the system resolves from the folder of the link, so
    // it finds its neighbour whatever the working directory is.
    fs::create_symlink(c.link_to, at(c.link));
    ChecklistApi api(settings_path(), std::nullopt, false, env);
    // Saving makes the path current exactly as the page spelled it, with no initial load before
    // it.
    api.save_state({{"documentPath", at(c.current).string()}, {"tasks", {{{"text", "only"}}}}});

    const Json name(c.to);
    const ClientState state = api.rename_checklist(&name);
    EXPECT_EQ(at(c.want).string(), state.document_path);
    const std::optional<Document> reread = load_document_if_available(at(c.want));
    ASSERT_TRUE(reread);
    EXPECT_EQ(std::vector<std::string>{"only"}, task_texts(*reread));
    EXPECT_TRUE(fs::exists(at(c.current)));
    EXPECT_TRUE(fs::exists(checklists() / c.link_to));
  }
}

TEST_F(ChecklistApiTest, OperationsWriteInTheirOrder) {
  write_checklist(at("C/Plan.tkwl"), {"a"});
  write_checklist(at("C/Taken.tkwl"));
  ChecklistApi& api = opened(at("C/Plan.tkwl"));
  // The log starts once the checklist is open, so the first step sees only its own writes.
  testing::FolderLog log({app_data_dir(), checklists()});
  struct Step {
    const char* name;
    std::function<void()> run;
    std::vector<std::string> writes;
  };
  const Json taken("Taken");
  // The steps share one service and run in this order. A save stores the display settings first
  // and the recent files last; rename and create also touch the settings only after the checklist
  // is on disk, so the recent files do not name a file that was never written.
  const Step steps[] = {
      {"save",
       [&] { api.save_state(client_state_to_json(api.load_state())); },
       {"write settings.json", "write Plan.tkwl", "write settings.json"}},
      // The page's state is saved under the old name, then the file renamed,
      // so that another writer finds it under one name or the other.
      {"rename",
       [&] { api.rename_checklist(&taken); },
       {"write Plan.tkwl", "write Taken 1.tkwl", "write settings.json"}},
      {"create", [&] { api.create_checklist(); }, {"write Checklist.tkwl", "write settings.json"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.run();
    EXPECT_EQ(step.writes, log.take());
  }
}

TEST_F(ChecklistApiTest, FailuresNameThePathAndLeaveTheServiceUsable) {
  write_checklist(at("other/Start.tkwl"), {"s"});
  ChecklistApi& api = opened(at("other/Start.tkwl"));
  const ClientState before = api.load_state();
  // Returns the error's text so that a check can look for the path in it. When nothing is thrown,
  // the fixed answer contains no path and the check fails; other kinds of exception pass through
  // and fail the test.
  const auto message_of = [](const std::function<void()>& operation) {
    try {
      operation();
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string("no failure");
  };

  // The checklists folder is a file: nothing can be created in it.
  fs::remove_all(checklists());
  write_text(checklists(), "in the way");
  EXPECT_NE(std::string::npos,
            message_of([&] { api.create_checklist(); }).find(checklists().string()));
  // The failed creation must not have replaced the cached state with a checklist that does not
  // exist.
  EXPECT_EQ(before, api.load_state());
  fs::remove(checklists());
  // The same service carries on once the obstacle is gone, and makes the missing folder itself.
  EXPECT_EQ(at("C/Checklist.tkwl").string(), api.create_checklist().document_path);

  // A save to a folder that is a file: the display settings are already
  // stored, the current checklist stays as it was.
  const ClientState current = api.load_state();
  write_text(at("other/blocker"), "in the way");
  Json state = client_state_to_json(current);
  state["theme"] = "dark";
  state["documentPath"] = at("other/blocker/x.tkwl").string();
  EXPECT_NE(std::string::npos,
            message_of([&] { api.save_state(state); }).find(at("other/blocker").string()));
  // The stored theme and the cached one differ at this point. Saving again without documentPath
  // falls back to the current checklist, succeeds and brings the two together.
  EXPECT_EQ("dark", stored_settings().theme);
  EXPECT_EQ(current, api.load_state());
  state.erase("documentPath");
  api.save_state(state);
  EXPECT_EQ("dark", api.load_state().theme);

  // A rename whose folder has become a file: the old state stays.
  write_checklist(at("other/sub/Plan.tkwl"), {"p"});
  ChecklistApi& renaming = opened(at("other/sub/Plan.tkwl"));
  const ClientState plan = renaming.load_state();
  // The service has the plan in its cache, but its folder is now an ordinary file, so the new name
  // cannot be written there.
  fs::remove_all(at("other/sub"));
  write_text(at("other/sub"), "in the way");
  const Json name("Renamed");
  EXPECT_NE(std::string::npos,
            message_of([&] { renaming.rename_checklist(&name); }).find(at("other/sub").string()));
  EXPECT_EQ(plan, renaming.load_state());
}

TEST_F(ChecklistApiTest, FailedInitialLoadRunsAgainInFull) {
  const fs::path blocked = at("blocker/settings.json");
  write_text(at("blocker"), "in the way");
  ChecklistApi api(blocked, std::nullopt, false, env);
  try {
    api.load_state();
    // Reached only if the load succeeded, which would mean that the obstacle had no effect.
    ADD_FAILURE() << "the settings file could be written";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find(at("blocker").string()));
  }
  // A failed load must leave no cached state behind, since the next call would otherwise return it
  // and skip the work still to be done.
  EXPECT_FALSE(api.initial_state_cache());
  fs::remove(at("blocker"));
  const ClientState state = api.load_state();
  EXPECT_TRUE(state.has_document);
  // The second load went through every step, including the recent files, which now begin with the
  // document it opened.
  EXPECT_EQ(state.document_path, load_settings_file(blocked).recent_files.front());
}

TEST_F(ChecklistApiTest, OnlyWindowsAnnouncesOpenedChecklists) {
  write_checklist(at("C/Plan.tkwl"));
  for (Platform platform : {Platform::windows, Platform::other, Platform::macos}) {
    SCOPED_TRACE(static_cast<int>(platform));
    // Hides the fixture's member of the same name, so each platform starts with an empty record of
    // announcements. The platform is a plain value here, which lets all three run on any system.
    testing::FakeEnv env;
    env.platform = platform;
    const testing::RecordingShell& shell = env.shell;
    ChecklistApi api(settings_path(), at("C/Plan.tkwl"), false, env);
    api.load_state();
    // The inner load_state() answers from the cache and announces nothing more. On Windows the
    // three expected paths come from the first load, this save and the creation.
    api.save_state(client_state_to_json(api.load_state()));
    const ClientState created = api.create_checklist();
    const std::vector<std::string> want =
        platform == Platform::windows
            ? std::vector<std::string>{at("C/Plan.tkwl").string(), at("C/Plan.tkwl").string(),
                                       created.document_path}
            : std::vector<std::string>{};
    EXPECT_EQ(want, shell.paths);
    // Frees the name again, so that the next platform begins with the same files.
    fs::remove(created.document_path);
  }
}

}  // namespace
}  // namespace tickwell
