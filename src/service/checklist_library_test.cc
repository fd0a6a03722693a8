// The checklists within reach: listing, opening, moving to the trash (the
// real GIO trash in the test's own data folder), searching, and the file
// chooser, as the page reaches them.
#include "service/checklist_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <stdexcept>

#include "desktop/trash.h"
#include "records/checklist.h"
#include "records/json_writer.h"
#include "service/checklist_api.h"
#include "service/checklist_files.h"
#include "service/service_test_support.h"
#include "storage/locations.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;
using testing::FakeHostWindow;
using testing::write_text;

// A task written as "text" (open) or "+text" (done); children follow "/".
Task task(std::string text, std::vector<Task> children = {}) {
  Task t;
  // The mark is cut off the text, and the id is made from what remains, so a test can name a task
  // without looking it up: "+milk" gives a done task with text "milk" and id "id-milk".
  t.done = text.starts_with("+");
  t.text = t.done ? text.substr(1) : text;
  t.id = "id-" + t.text;
  t.children = std::move(children);
  return t;
}

// `updated_at` is the time stored inside the document, by which listings are sorted; it is
// separate from the file's modification time, which the cache compares. The name is taken from the
// stem, so it agrees with the name a listing shows.
void write_document(const fs::path& path, std::int64_t updated_at, std::vector<Task> tasks) {
  Document document;
  document.name = path.stem().string();
  document.created_at = 1'000;
  document.updated_at = updated_at;
  document.tasks = std::move(tasks);
  write_document_file(path, document);
}

// Drives ChecklistApi rather than ChecklistLibrary directly, so listing, settings, current
// document and search are tested as they work together. AgendaTest builds on the same helpers.
class LibraryTest : public testing::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    store_migrated_settings();
  }

  // A service opened on `document` after its initial load.
  std::unique_ptr<ChecklistApi> opened(const fs::path& document) {
    auto api = std::make_unique<ChecklistApi>(settings_path(), document, false, env);
    api->load_state();
    return api;
  }

  // The page operations with a path or a query as the page passes them.
  static ClientState open(ChecklistApi& api, const fs::path& path) {
    // The call takes a pointer, so the argument needs a named object that lives until the call
    // returns.
    const Json argument(path.string());
    return api.open_checklist(&argument);
  }
  static ClientState remove(ChecklistApi& api, const fs::path& path) {
    const Json argument(path.string());
    return api.delete_checklist(&argument);
  }
  static std::vector<TaskMatch> search(ChecklistApi& api, std::string_view query) {
    const Json argument = std::string(query);
    return api.search_checklists(&argument);
  }

  static std::vector<std::string> names(const std::vector<ChecklistSummary>& summaries) {
    std::vector<std::string> out;
    for (const ChecklistSummary& s : summaries) out.push_back(s.name);
    return out;
  }
};

// Covers what is offered and in which order. Broken comes first because its file time, an hour
// ago, is far later than the documents' 9'000, 7'000 and 5'000 ms after the epoch. The text file,
// the folder with a checklist's name, the removed recent document and the plain JSON file must be
// absent.
TEST_F(LibraryTest, ListsTheFolderAndRecentChecklistsOutsideIt) {
  write_document(at("C/Trip.tkwl"), 5'000,
                 {task("pack", {task("+socks"), task("+shirts")}), task("book")});
  write_document(at("C/Groceries.tkwl"), 9'000, {task("+milk")});
  write_text(at("C/Broken.tkwl"), "{ not json");
  testing::set_age(at("C/Broken.tkwl"), 1);  // an hour ago: newer than the documents' times
  write_text(at("C/notes.txt"), "not a checklist");
  fs::create_directories(at("C/Folder.tkwl"));
  write_document(at("elsewhere/Work.tkwl"), 7'000, {task("ship")});
  write_document(at("elsewhere/Gone.tkwl"), 8'000, {});
  write_text(at("elsewhere/plain.json"), "{}");

  // A recent document that is no checklist file is not offered.
  Settings settings = stored_settings();
  settings.recent_files.push_back(at("elsewhere/plain.json").string());
  store_settings(settings);
  auto api = opened(at("elsewhere/Work.tkwl"));
  // Opening a document puts it among the recent ones. Gone is opened and then left for Trip, so
  // that it can be removed below without being the current checklist.
  open(*api, at("elsewhere/Gone.tkwl"));
  open(*api, at("C/Trip.tkwl"));
  fs::remove(at("elsewhere/Gone.tkwl"));
  // Proves that the JSON file is still a recent document at this point. Its absence from the
  // listing is then the listing's doing, and not the result of the entry having been dropped
  // earlier.
  ASSERT_EQ(at("elsewhere/plain.json").string(), api->settings().recent_files.back());

  const std::vector<ChecklistSummary> listed = api->list_checklists();
  EXPECT_EQ((std::vector<std::string>{"Broken", "Groceries", "Work", "Trip"}), names(listed));
  ASSERT_EQ(4u, listed.size());
  EXPECT_TRUE(listed[0].unreadable);
  EXPECT_EQ(0, listed[0].tasks);
  EXPECT_EQ(modification_time_ns(at("C/Broken.tkwl")) / 1'000'000, listed[0].updated_at);
  EXPECT_EQ(at("C/Groceries.tkwl"), listed[1].path);
  EXPECT_EQ(9'000, listed[1].updated_at);
  EXPECT_EQ(1, listed[1].done);
  EXPECT_EQ(at("elsewhere/Work.tkwl"), listed[2].path);
  EXPECT_FALSE(listed[2].unreadable);
  EXPECT_EQ(4, listed[3].tasks);  // the whole tree
  EXPECT_EQ(3, listed[3].done);   // "pack" too: all its subtasks are done
  // The flag must be set on Trip, the last one opened, and on no other entry.
  for (const ChecklistSummary& s : listed) EXPECT_EQ(s.name == "Trip", s.current) << s.name;
}

// One service lists twice, so the second listing meets a filled cache and has to notice what
// changed on disk.
TEST_F(LibraryTest, ListingSeesFilesChangeBetweenCalls) {
  write_document(at("C/A.tkwl"), 1'000, {task("one")});
  write_document(at("C/B.tkwl"), 2'000, {});
  auto api = opened(at("C/A.tkwl"));
  EXPECT_EQ((std::vector<std::string>{"B", "A"}), names(api->list_checklists()));

  // One change of each kind: A gets a second task and a newer time, B is removed and C appears.
  // A's file grows, so its stamp differs and the cached counts of one open task must give way to 2
  // tasks with 1 done. C, with the time 500, sorts last.
  write_document(at("C/A.tkwl"), 3'000, {task("one"), task("+two")});
  fs::remove(at("C/B.tkwl"));
  write_document(at("C/C.tkwl"), 500, {});
  const std::vector<ChecklistSummary> listed = api->list_checklists();
  EXPECT_EQ((std::vector<std::string>{"A", "C"}), names(listed));
  EXPECT_EQ(2, listed[0].tasks);
  EXPECT_EQ(1, listed[0].done);
}

TEST_F(LibraryTest, OpenMakesTheChecklistCurrentAsALaunchWould) {
  if (native_platform() == Platform::windows)
    GTEST_SKIP() << "Windows lets only a privileged user make symbolic links";
  write_document(at("C/A.tkwl"), 1'000, {task("a")});
  write_document(at("elsewhere/B.tkwl"), 1'000, {task("b")});
  auto api = opened(at("C/A.tkwl"));
  // Made after the service has loaded, so it counts just the writes that the open below causes.
  testing::FileWriteCounter settings_writes(settings_path());

  // B is reached through a linked folder, so the path handed in differs from the file's real one.
  // The test can thus tell whether the resolved path is what gets stored and reported.
  fs::create_directories(at("link-parent"));
  fs::create_directory_symlink(at("elsewhere"), at("link-parent/via"));
  const ClientState state = open(*api, at("link-parent/via/B.tkwl"));

  const fs::path real = at("elsewhere/B.tkwl");
  EXPECT_EQ(real.string(), state.document_path);  // resolved, as a launch holds it
  EXPECT_EQ("B", state.checklist_name);
  EXPECT_EQ(std::vector<std::string>{"b"}, testing::task_texts(state.tasks));
  EXPECT_EQ(real, api->current_document_path());
  // Loading again gives the very state that the open returned: the page would see the same after a
  // reload.
  EXPECT_EQ(state, api->load_state());
  EXPECT_EQ(real.string(), stored_settings().recent_files.front());
  // Opening stores the settings once; a second write would be counted here.
  EXPECT_EQ(1, settings_writes.take());
}

TEST_F(LibraryTest, OpenRefusesWhatIsNoReadableChecklistAndKeepsTheCurrentOne) {
  write_document(at("C/A.tkwl"), 1'000, {task("a")});
  // The text is 5 characters long and ends inside the array, so the parser reports the error at
  // column 6, which the case below expects.
  write_text(at("C/Broken.tkwl"), "[1, 2");
  write_text(at("C/notes.json"), "{}");
  fs::create_directories(at("C/Folder.tkwl"));
  struct Case {
    const char* name;
    std::optional<Json> argument;  // nullopt: left out
    const char* message;           // a part of the message
  };
  // Each case pairs an argument with a part of the message. The first four are paths that cannot
  // be opened, each for its own reason; the last three hold no usable path and share one message.
  const Case cases[] = {
      {"missing", Json(at("C/Missing.tkwl").string()), "Missing.tkwl: no such file"},
      {"unreadable", Json(at("C/Broken.tkwl").string()),
       "Broken.tkwl: it is not valid JSON (line 1, column 6)"},
      {"other kind of file", Json(at("C/notes.json").string()), "notes.json: not a checklist file"},
      {"folder", Json(at("C/Folder.tkwl").string()), "Folder.tkwl: it is a folder"},
      {"blank", Json("  "), "open_checklist needs the path"},
      {"not text", Json(5), "open_checklist needs the path"},
      {"left out", std::nullopt, "open_checklist needs the path"},
  };
  auto api = opened(at("C/A.tkwl"));
  const ClientState before = api->load_state();
  const std::string settings_before = testing::read_text(settings_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // A null pointer is how an argument that was left out reaches the call.
      api->open_checklist(c.argument ? &*c.argument : nullptr);
      ADD_FAILURE() << "opened";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string::npos, std::string(error.what()).find(c.message)) << error.what();
    }
    // Checked after each case, so a refusal that disturbed the state, the current path or the
    // stored settings is pinned to the case that did it.
    EXPECT_EQ(before, api->load_state());
    EXPECT_EQ(at("C/A.tkwl"), api->current_document_path());
    EXPECT_EQ(settings_before, testing::read_text(settings_path()));
  }
}

// One run of deletions through the desktop's real trash. GLib keeps the
// first data folder it sees for the whole process, so the trash is met in
// this one test only.
TEST_F(LibraryTest, DeleteMovesToTheTrashAndShowsWhatComesNext) {
  write_document(at("C/Old.tkwl"), 1'000, {task("old")});
  write_document(at("C/Newer.tkwl"), 3'000, {task("newer")});
  write_document(at("C/Current.tkwl"), 2'000, {task("current")});
  write_text(at("C/Broken.tkwl"), "nope");
  write_document(at("elsewhere/Outside.tkwl"), 4'000, {task("outside")});
  env.trash = move_to_trash;  // the desktop's own
  auto api = opened(at("elsewhere/Outside.tkwl"));
  // The returned state is kept as the reference: deleting some other checklist has to return
  // exactly this.
  const ClientState current = open(*api, at("C/Current.tkwl"));
  // The desktop trash keeps the moved file under "files" and a record of its origin under "info",
  // as NAME.trashinfo; the checks below look at both.
  const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";

  // Another checklist goes: the current one stays.
  EXPECT_EQ(current, remove(*api, at("C/Old.tkwl")));
  EXPECT_FALSE(fs::exists(at("C/Old.tkwl")));
  EXPECT_NE(std::string::npos, testing::read_text(trash / "files" / "Old.tkwl").find("\"old\""));
  const std::string info = testing::read_text(trash / "info" / "Old.tkwl.trashinfo");
  EXPECT_NE(std::string::npos, info.find("Path=" + at("C/Old.tkwl").string())) << info;

  // A recent document outside the folder goes, and leaves the recent documents.
  remove(*api, at("elsewhere/Outside.tkwl"));
  EXPECT_TRUE(fs::exists(trash / "files" / "Outside.tkwl"));
  // As the file holds it: reading settings drops entries whose files are gone.
  const Json recent = read_record_file(settings_path()).value_or(Json())["recentFiles"];
  // Outside was opened first and Current second. With Outside dropped, Current is the one entry
  // left; Old was never opened, so it was never in the list.
  EXPECT_EQ(Json::array({at("C/Current.tkwl").string()}), recent);

  // The current one goes: the most recently updated readable one opens.
  ClientState next = remove(*api, at("C/Current.tkwl"));
  // Newer and Broken remain in the folder. Broken has the later time, being dated by its file, and
  // would head a listing, so this also shows that unreadable files are passed over.
  EXPECT_EQ("Newer", next.checklist_name);
  EXPECT_EQ(resolved_path(at("C/Newer.tkwl")), api->current_document_path());
  EXPECT_EQ(next, api->load_state());

  // The last readable one goes: a new numbered checklist is made.
  next = remove(*api, at("C/Newer.tkwl"));
  // Just Broken is left, which cannot be opened, so the service has to make a checklist rather
  // than end up without one.
  EXPECT_EQ("Checklist", next.checklist_name);
  EXPECT_TRUE(fs::exists(at("C/Checklist.tkwl")));
  EXPECT_TRUE(fs::exists(at("C/Broken.tkwl")));  // an unreadable file is never opened
  EXPECT_EQ(at("C/Checklist.tkwl").string(), stored_settings().recent_files.front());

  // The trash lists each with where it was, and puts one back there.
  const std::vector<TrashedFile> in_trash = list_trash();
  // Finds a trashed file by where it came from. It throws when there is none, which ends the test
  // at once instead of going on with an invalid iterator.
  const auto trashed = [&](const fs::path& original) {
    const auto found = std::find_if(in_trash.begin(), in_trash.end(),
                                    [&](const TrashedFile& f) { return f.original == original; });
    if (found == in_trash.end()) throw std::runtime_error("not in the trash: " + original.string());
    return *found;
  };
  const TrashedFile old = trashed(at("C/Old.tkwl"));
  EXPECT_GT(old.deleted_at_ms, 0);
  restore_from_trash(old);
  EXPECT_NE(std::string::npos, testing::read_text(at("C/Old.tkwl")).find("\"old\""));
  EXPECT_FALSE(fs::exists(trash / "info" / "Old.tkwl.trashinfo"));
  // The first restore took the file and its record out of the trash, so the same entry cannot be
  // restored twice.
  EXPECT_THROW(restore_from_trash(old), std::runtime_error);
  // A file made at its place since stays, and the trash keeps the other.
  write_document(at("C/Newer.tkwl"), 9'000, {task("made since")});
  try {
    restore_from_trash(trashed(at("C/Newer.tkwl")));
    ADD_FAILURE() << "restored over a file";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("already there")) << e.what();
  }
  EXPECT_NE(std::string::npos, testing::read_text(at("C/Newer.tkwl")).find("made since"));
  EXPECT_TRUE(fs::exists(trash / "files" / "Newer.tkwl"));
}

// The first half checks which paths are refused before the trash is touched, the second what
// happens when the trash itself refuses.
TEST_F(LibraryTest, DeleteRefusesAndKeepsTheFile) {
  write_document(at("C/A.tkwl"), 1'000, {});
  write_document(at("stranger/B.tkwl"), 1'000, {});
  write_text(at("C/notes.json"), "{}");
  struct Case {
    const char* name;
    fs::path path;
    const char* message;
  };
  const Case cases[] = {
      {"neither in the folder nor recent", at("stranger/B.tkwl"), "neither in the checklists"},
      {"no checklist file", at("C/notes.json"), "not a checklist file"},
      {"missing", at("C/Missing.tkwl"), "no such file"},
      {"a checklist in a folder below", at("C/sub/C.tkwl"), "neither in the checklists"},
  };
  // This file exists and has the right extension, so its refusal can come only from its place: a
  // folder below the checklists folder does not count as the folder itself.
  write_document(at("C/sub/C.tkwl"), 1'000, {});
  auto api = opened(at("C/A.tkwl"));
  int trashed = 0;
  env.trash = [&](const fs::path&) { ++trashed; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      remove(*api, c.path);
      ADD_FAILURE() << "deleted";
    } catch (const std::runtime_error& error) {
      const std::string message = error.what();
      // The message has to name the full path as well as the reason, so both parts are looked for.
      EXPECT_NE(std::string::npos, message.find("cannot move " + c.path.string())) << message;
      EXPECT_NE(std::string::npos, message.find(c.message)) << message;
    }
  }
  EXPECT_EQ(0, trashed);

  // A trash that refuses: the file, the current checklist and the recent
  // documents stay as they were.
  env.trash = [](const fs::path& path) {
    throw std::runtime_error("cannot move " + path.string() + " to the trash: no trash here");
  };
  const std::vector<std::string> recent = stored_settings().recent_files;
  // A is the current checklist, the case in which a successful delete would switch to another and
  // change the recent documents. Neither may happen when the move fails.
  EXPECT_THROW(remove(*api, at("C/A.tkwl")), std::runtime_error);
  EXPECT_EQ(at("C/A.tkwl"), api->current_document_path());
  EXPECT_EQ(recent, stored_settings().recent_files);
}

TEST_F(LibraryTest, CountsDoneTasksByTheCompletionRuleAsThePageDoes) {
  // Written elsewhere against the rule: a ticked parent with an open subtask,
  // an open parent whose subtasks are all done, a leaf at 100 % not ticked.
  Task at_full = task("at 100");
  // The task keeps done == false, so it can count as done through its progress alone.
  at_full.progress = 100;
  write_document(
      at("C/Odd.tkwl"), 1'000,
      {task("+ticked parent", {task("open")}), task("open parent", {task("+a"), at_full})});
  auto api = opened(at("C/Odd.tkwl"));
  const std::vector<ChecklistSummary> listed = api->list_checklists();
  ASSERT_EQ(1u, listed.size());
  // Two parents and three leaves. "ticked parent" is not counted as done, since its subtask is
  // open, and that subtask is the other open one.
  EXPECT_EQ(5, listed[0].tasks);
  EXPECT_EQ(3, listed[0].done);  // "open parent", "a" and "at 100"
}

TEST_F(LibraryTest, SearchMatchesFoldedTextInListAndTreeOrder) {
  write_document(at("C/Old.tkwl"), 1'000, {task("Straße fegen"), task("Café au LAIT")});
  // New has the later time, so its matches come before those of Old, although Old is the checklist
  // that is open. Within New the subtask "grosse strasse" must come between its parent and
  // "strasse 2".
  write_document(at("C/New.tkwl"), 2'000,
                 {task("STRASSE", {task("grosse strasse"), task("nothing")}), task("strasse 2")});
  // The raw bytes contain the query, yet no case expects a match from here: a file that does not
  // parse has no tasks to search.
  write_text(at("C/Broken.tkwl"), "strasse");
  auto api = opened(at("C/Old.tkwl"));
  struct Case {
    const char* query;
    std::vector<std::string> want;  // "name:text"
  };
  // Query and text are both folded before they are compared, so "ß", "ẞ" and "ss" meet. "ße f"
  // matches across the space and finds just the text where an "f" follows. The empty query has no
  // terms and therefore finds nothing.
  const Case cases[] = {
      {"strasse", {"New:STRASSE", "New:grosse strasse", "New:strasse 2", "Old:Straße fegen"}},
      {"STRAẞE", {"New:STRASSE", "New:grosse strasse", "New:strasse 2", "Old:Straße fegen"}},
      {"ße f", {"Old:Straße fegen"}},
      {"GROSSE", {"New:grosse strasse"}},
      {"CAFÉ au lait", {"Old:Café au LAIT"}},
      {"cafe AU", {"Old:Café au LAIT"}},  // accents do not count either
      {"absent", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    std::vector<std::string> got;
    for (const TaskMatch& m : search(*api, c.query)) {
      got.push_back(m.name + ":" + m.text);
      // Id and text come back as the file holds them, with their case and accents, and not in the
      // folded form used for matching.
      EXPECT_EQ("id-" + m.text, m.id);
      EXPECT_EQ(at("C/" + m.name + ".tkwl"), m.path);
    }
    EXPECT_EQ(c.want, got);
  }
  EXPECT_THROW(api->search_checklists(nullptr), std::runtime_error);

  // A changed file is searched as it now stands.
  write_document(at("C/Old.tkwl"), 1'000, {task("Hauptstrasse")});
  const std::vector<TaskMatch> after = search(*api, "hauptSTRASSE");
  // Just one match: the old "Straße fegen" is gone. The document time is still 1'000, so the
  // change had to be seen from the file's own size or time.
  ASSERT_EQ(1u, after.size());
  EXPECT_EQ("Hauptstrasse", after[0].text);
}

TEST_F(LibraryTest, SearchReadsTheFilterQueryOnTheLocalDay) {
  std::tm noon{};
  // tm_year counts from 1900 and tm_mon from 0, so 11 is December. With tm_isdst at -1, mktime
  // decides about summer time itself. It reads the fields as local time, so the service's day is
  // 18 December 2026 whatever zone the test runs in.
  noon.tm_year = 2026 - 1900;
  noon.tm_mon = 11;
  noon.tm_mday = 18;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  // mktime gives seconds; the service's clock is in milliseconds.
  const std::int64_t at_noon = static_cast<std::int64_t>(std::mktime(&noon)) * 1000;
  env.clock = [at_noon] { return at_noon; };
  write_document(
      at("C/Trip.tkwl"), 2'000,
      {task("Belém tower #travel/lisbon due:2026-12-20"), task("Ferry #travel due:2026-12-17"),
       task("+Visa #travel due:2026-12-01"), task("Pack @home due:2026-12-18T09:30")});
  write_document(at("C/Work.tkwl"), 1'000, {task("Report #work due:2026-12-17")});
  auto api = opened(at("C/Trip.tkwl"));
  struct Case {
    const char* query;
    std::vector<std::string> want;  // texts
  };
  // With today at the 18th, the two open tasks due on the 17th are overdue, while Visa, though
  // older, is done and left out. A tag also matches the tags below it, so #travel finds
  // #travel/lisbon, but #trav finds nothing, since part of a name is not enough. A leading minus
  // excludes.
  const Case cases[] = {
      {"BELEM", {"Belém tower #travel/lisbon due:2026-12-20"}},
      {"#travel -ferry -visa", {"Belém tower #travel/lisbon due:2026-12-20"}},
      {"due:overdue", {"Ferry #travel due:2026-12-17", "Report #work due:2026-12-17"}},
      {"due:today @HOME", {"Pack @home due:2026-12-18T09:30"}},
      {"due:week \"tower #travel\"", {"Belém tower #travel/lisbon due:2026-12-20"}},
      {"#trav", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    std::vector<std::string> got;
    for (const TaskMatch& m : search(*api, c.query)) got.push_back(m.text);
    EXPECT_EQ(c.want, got);
  }
}

// A gives all its 300 matches and B the 200 that still fit under 500. Numbering starts at 0, so
// the last one taken is "item 199".
TEST_F(LibraryTest, SearchStopsAtItsLimit) {
  std::vector<Task> tasks;
  for (int i = 0; i < 300; ++i) tasks.push_back(task("item " + std::to_string(i)));
  write_document(at("C/A.tkwl"), 2'000, tasks);
  write_document(at("C/B.tkwl"), 1'000, tasks);
  auto api = opened(at("C/A.tkwl"));
  const std::vector<TaskMatch> matches = search(*api, "item");
  ASSERT_EQ(MAX_SEARCH_MATCHES, matches.size());
  EXPECT_EQ("A", matches.front().name);
  EXPECT_EQ("B", matches.back().name);
  EXPECT_EQ("item 199", matches.back().text);
}

TEST(DatedTasksText, IsTheCompactFormOfTheJson) {
  // The first two tasks share a path and the third has another, so the written path is both reused
  // and replaced. The texts hold quotes, a backslash, control characters and bytes that are not
  // valid UTF-8, where the two writers could differ in their escaping. Parents come in lists of
  // none, one and two.
  const std::vector<DatedTask> tasks = {
      {"/c/A \"1\".tkwl", "A \"1\"", "id-1", "Quote \" slash \\ line\nbreak", "2026-12-20", {}},
      {"/c/A \"1\".tkwl",
       "A \"1\"",
       "id-2",
       "Odd \xed\xa0\x80 \xff \xe2\x80\xa8 caf\xc3\xa9",
       "2026-12-20T09:30",
       {"Top", "Mid\tdle"}},
      {"/c/B.tkwl", "B", "id-3", "", "2026-12-21", {"Only"}},
  };
  // Starts at 0, so the empty list is compared too, and then grows by one task at a time, which
  // tests the commas between objects.
  for (std::size_t n = 0; n <= tasks.size(); ++n) {
    const std::vector<DatedTask> some(tasks.begin(),
                                      tasks.begin() + static_cast<std::ptrdiff_t>(n));
    std::string want;
    detail::append_compact(want, dated_tasks_to_json(some));
    EXPECT_EQ(want, dated_tasks_text(some)) << n << " tasks";
  }
}

// A window whose file chooser answers with `chosen`.
class ChoosingWindow : public FakeHostWindow {
 public:
  explicit ChoosingWindow(std::optional<std::string> chosen)
      : FakeHostWindow(540, 920), chosen_(std::move(chosen)) {}
  std::optional<std::string> choose_file_to_open(const FileChoice& choice) override {
    // The pattern is recorded so that a test can check both which files were offered and how often
    // the chooser was shown.
    asked.push_back(choice.pattern);
    return chosen_;
  }
  std::vector<std::string> asked;

 private:
  std::optional<std::string> chosen_;
};

// Three stages on one service: no window, a chooser that is cancelled, and one that answers with a
// file outside the checklists folder.
TEST_F(LibraryTest, ChooseOpensTheChosenFileOrNothing) {
  write_document(at("C/A.tkwl"), 1'000, {});
  write_document(at("far/B.tkwl"), 1'000, {task("b")});
  auto api = opened(at("C/A.tkwl"));
  EXPECT_THROW(api->choose_checklist_file(), std::runtime_error);  // no window yet

  ChoosingWindow cancelled(std::nullopt);
  // The service gets a plain pointer, so the window has to live for as long as it is bound and
  // used.
  api->bind_window(&cancelled);
  EXPECT_EQ(std::nullopt, api->choose_checklist_file());
  // One entry means that the chooser was shown once, with the checklist files as its filter.
  EXPECT_EQ(std::vector<std::string>{"*.tkwl"}, cancelled.asked);
  EXPECT_EQ(at("C/A.tkwl"), api->current_document_path());

  ChoosingWindow chosen(at("far/B.tkwl").string());
  // Takes the place of the cancelled window, so the next call asks this one.
  api->bind_window(&chosen);
  const std::optional<ClientState> state = api->choose_checklist_file();
  ASSERT_TRUE(state);
  EXPECT_EQ("B", state->checklist_name);
  EXPECT_EQ(at("far/B.tkwl"), api->current_document_path());
}

TEST_F(LibraryTest, PageCallsAnswerInThePagesForms) {
  write_document(at("C/A.tkwl"), 1'000, {task("a\xed\xa0\x80")});  // a lone surrogate
  auto api = opened(at("C/A.tkwl"));
  const std::string path = at("C/A.tkwl").string();
  const std::optional<Json> listed = parse_record_text(api->call("list_checklists", "[]"));
  ASSERT_TRUE(listed);
  // The path as a JSON string: Windows' backslashes are escaped.
  const std::string path_json = Json(path).dump();
  // Compared as parsed JSON, so the spacing of this literal does not matter.
  EXPECT_EQ(Json::parse(R"([{"path": )" + path_json +
                        R"(, "name": "A", "updatedAt": 1000, "tasks": 1, "done": 0,
                            "unreadable": false, "current": true}])"),
            *listed);
  EXPECT_EQ(R"([{"path":)" + path_json + R"(,"name":"A","id":"id-a\ud800","text":"a\ud800"}])",
            api->call("search_checklists", R"(["A"])"));
  ChoosingWindow cancelled(std::nullopt);
  api->bind_window(&cancelled);
  // A cancelled chooser reaches the page as a JSON null and not as an error.
  EXPECT_EQ("null", api->call("choose_checklist_file", "[]"));
  const std::optional<Json> opened_state =
      parse_record_text(api->call("open_checklist", Json::array({path}).dump()));
  ASSERT_TRUE(opened_state);
  EXPECT_EQ("A", (*opened_state)["checklistName"]);
}

// A page's save_changes rests on the checklist a call handed it, and on
// nothing it was not handed: moving another checklist to the trash leaves
// the page's base as it was.
TEST_F(LibraryTest, ChangesRestOnlyOnTheChecklistThePageWasHanded) {
  write_document(at("C/A.tkwl"), 1'000, {task("a")});
  write_document(at("C/Other.tkwl"), 1'000, {});
  write_document(at("far/B.tkwl"), 1'000, {task("b")});
  auto api = opened(at("C/A.tkwl"));
  // Removes the file directly, so this test does not meet the desktop's trash, which belongs to
  // the one test above.
  env.trash = [](const fs::path& path) { fs::remove(path); };
  // Sends the state without its tasks, together with an edit that addresses a task by its
  // position, [0]. Such an edit makes sense only against the tree the page was handed, so the
  // service has to refuse it once its own tree has moved on.
  const auto save_changes = [&](const char* text) {
    Json state = client_state_to_json(*api->initial_state_cache());
    state.erase("tasks");
    const Json edits = Json::array({{{"task", {0}}, {"fields", {{"text", text}}}}});
    return Json::parse(api->call("save_changes", Json::array({state, nullptr, edits}).dump()));
  };

  ChoosingWindow chooser(at("far/B.tkwl").string());
  api->bind_window(&chooser);
  ASSERT_NE("null", api->call("choose_checklist_file", "[]"));
  const Json first = save_changes("b from the page");
  // The chooser handed B to the page, so the first edit has a valid base and is written to B's
  // file.
  EXPECT_EQ(true, first["ok"]) << first.dump();
  EXPECT_NE(std::string::npos, testing::read_text(at("far/B.tkwl")).find("b from the page"));

  // Another writer changes B; the service takes that tree, which the page
  // has not been handed. Trashing another checklist hands it nothing.
  write_document(at("far/B.tkwl"), 5'000, {task("first by another"), task("second")});
  // An object in answer means that the service noticed the other writer's change. The page has not
  // received that tree through any call it made.
  ASSERT_TRUE(api->check_outside_change().is_object());
  api->call("delete_checklist", Json::array({at("C/Other.tkwl").string()}).dump());
  // Had the delete renewed the page's base, the edit would have gone to the other writer's first
  // task. It must be refused as stale, and the file must not contain its text.
  EXPECT_EQ(Json({{"ok", false}, {"reason", "stale"}}), save_changes("stale edit"));
  EXPECT_EQ(std::string::npos, testing::read_text(at("far/B.tkwl")).find("stale edit"));
}

}  // namespace
}  // namespace tickwell

namespace tickwell {
namespace {

// 2026-12-18 12:00 UTC: a Friday, the same day in every time zone but the
// farthest ones.
constexpr std::int64_t FRIDAY_NOON_MS = 1'797'595'200'000;
using testing::file_text;

// Reads the file directly, past the service and its cache, so the tests see what was really
// written. Null means that the file does not parse as a checklist; callers that look inside have
// to check for it first.
std::shared_ptr<const Document> read_document_file(const fs::path& path) {
  std::optional<Document> document = parse_document_text(file_text(path));
  if (!document) return nullptr;
  return std::make_shared<const Document>(std::move(*document));
}

class AgendaTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // A fixed clock makes results that depend on today, such as the next day of a repeating task,
    // the same on every run.
    env.clock = [] { return FRIDAY_NOON_MS; };
  }
  // Flattens each dated task into one line, so a whole agenda can be compared at once with its
  // order, parents and due time. It also checks that path and checklist name belong together.
  static std::vector<std::string> agenda(ChecklistApi& api) {
    std::vector<std::string> out;  // "name: parents > text @due"
    for (const DatedTask& t : api.list_dated_tasks()) {
      std::string parents;
      for (const std::string& p : t.parents) parents += p + " > ";
      out.push_back(t.checklist_name + ": " + parents + t.text + " @" + t.due);
      EXPECT_EQ(t.path.stem().string(), t.checklist_name);
    }
    return out;
  }
  static Json tick(ChecklistApi& api, const fs::path& path, const std::string& id, bool done) {
    // All three arguments are passed by pointer, as in the page's call, and so need names here.
    const Json p(path.string()), i(id), d(done);
    return api.set_task_done(&p, &i, &d);
  }
};

// Left out are the task without a day, the one due on 30 February, which is no valid day, and the
// tasks that are done. "Done branch" is done through its subtask.
TEST_F(AgendaTest, ListsOpenDatedTasksOfEveryChecklistByDueDay) {
  write_document(
      at("C/Home.tkwl"), 2'000,
      {task("Bills", {task("Rent due:2026-12-20"), task("+Gas due:2026-12-01")}),
       task("Call due:2026-12-19T09:30"), task("No day"), task("Bad day due:2026-02-30")});
  write_document(
      at("C/Work.tkwl"), 1'000,
      {task("Report due:2026-12-19"), task("+Done branch", {task("+Hidden due:2026-12-18")})});
  write_text(at("C/Broken.tkwl"), "due:2026-12-18");
  auto api = opened(at("C/Home.tkwl"));
  // Home is the more recently updated checklist, yet Report comes before Call: both are due on the
  // 19th, and a day without a time sorts before one with a time.
  EXPECT_EQ((std::vector<std::string>{"Work: Report due:2026-12-19 @2026-12-19",
                                      "Home: Call due:2026-12-19T09:30 @2026-12-19T09:30",
                                      "Home: Bills > Rent due:2026-12-20 @2026-12-20"}),
            agenda(*api));
  EXPECT_EQ("id-Rent due:2026-12-20", api->list_dated_tasks().back().id);
  // A file changed meanwhile is listed as it now stands.
  write_document(at("C/Work.tkwl"), 3'000, {task("Report due:2026-12-17")});
  // The cached entry said the 19th. The file now says the 17th, which puts Report ahead of Home's
  // tasks.
  EXPECT_EQ("Work: Report due:2026-12-17 @2026-12-17", agenda(*api).front());
}

TEST_F(AgendaTest, TicksATaskOfAnyChecklistByTheRuleAndMovesARepeat) {
  write_document(at("C/Home.tkwl"), 2'000,
                 {task("Plants", {task("Water due:2026-12-10 rec:1w"), task("+Feed")}),
                  task("Bills", {task("Rent due:2026-12-20")})});
  write_document(at("C/Work.tkwl"), 1'000, {task("Report due:2026-12-19")});
  auto api = opened(at("C/Work.tkwl"));

  // Another checklist than the window's: the repeat moves and stays open.
  Json result = tick(*api, at("C/Home.tkwl"), "id-Water due:2026-12-10 rec:1w", true);
  // The week is counted from today, the 18th, which gives the 25th. Counting weeks from the old
  // day, the 10th, would give the 17th or the 24th.
  EXPECT_EQ("Water due:2026-12-25 rec:1w", result.value("repeated", ""));
  std::shared_ptr<const Document> home = read_document_file(at("C/Home.tkwl"));
  ASSERT_TRUE(home);
  EXPECT_EQ("Water due:2026-12-25 rec:1w", home->tasks[0].children[0].text);
  EXPECT_FALSE(home->tasks[0].children[0].done);
  // Feed is done, but Water stays open after moving, so the parent may not be ticked.
  EXPECT_FALSE(home->tasks[0].done);

  // Ticking the last open subtask ticks its parent.
  EXPECT_FALSE(tick(*api, at("C/Home.tkwl"), "id-Rent due:2026-12-20", true).contains("repeated"));
  home = read_document_file(at("C/Home.tkwl"));
  EXPECT_TRUE(home->tasks[1].done);
  EXPECT_TRUE(home->tasks[1].children[0].done);

  // The window's own checklist, written by the same safe write.
  tick(*api, at("C/Work.tkwl"), "id-Report due:2026-12-19", true);
  EXPECT_TRUE(read_document_file(at("C/Work.tkwl"))->tasks[0].done);
  EXPECT_TRUE(agenda(*api).empty() || agenda(*api).front().find("Report") == std::string::npos);
}

// Another writer landing at the last moment of the tick's write, in the
// window's checklist or another: its change is merged, never replaced.
TEST_F(AgendaTest, ATickMergesAWriterThatLandsDuringItsWrite) {
  for (const char* name : {"Home", "Work"}) {
    SCOPED_TRACE(name);
    const fs::path path = at(std::string("C/") + name + ".tkwl");
    // Both files are written anew in each round, since the round before has ticked a task and
    // added another.
    write_document(at("C/Home.tkwl"), 2'000, {task("Rent due:2026-12-20"), task("Milk")});
    write_document(at("C/Work.tkwl"), 1'000, {task("Report")});
    auto api = opened(at("C/Work.tkwl"));
    const std::string first = name == std::string("Home") ? "Rent due:2026-12-20" : "Report";
    int landed = 0;
    env.on_before_replace = [&] {
      // Adds the foreign task on the first call alone. If the service tries its write again, the
      // hook leaves the file as it is, so the second attempt can succeed.
      if (landed++ > 0) return;
      std::shared_ptr<const Document> now = read_document_file(path);
      std::vector<Task> tasks = now->tasks;
      tasks.push_back(task("Theirs"));
      write_document(path, 5'000, tasks);
    };
    tick(*api, path, "id-" + first, true);
    // The hook refers to variables of this round, so it has to be removed before they go out of
    // scope.
    env.on_before_replace = {};
    std::shared_ptr<const Document> written = read_document_file(path);
    ASSERT_TRUE(written);
    // Both changes must be in the file: the tick on the first task and the other writer's task at
    // the end.
    EXPECT_TRUE(written->tasks.front().done);
    EXPECT_EQ("Theirs", written->tasks.back().text);
  }
}

TEST_F(AgendaTest, RefusesWhatItCannotTickNamingIt) {
  write_document(at("C/Home.tkwl"), 2'000, {task("Rent due:2026-12-20")});
  write_document(at("elsewhere/Far.tkwl"), 2'000, {task("Far away")});
  write_text(at("C/Newer.tkwl"), R"({"version": 2, "name": "Newer", "tasks": []})");
  auto api = opened(at("C/Home.tkwl"));
  struct Case {
    fs::path path;
    std::string id;
    std::string names;  // what the error names
  };
  // Each case fails for a different reason: an unknown id, a file neither in the folder nor
  // recent, a missing file, and a version that is refused. Far's id does exist there, so its place
  // alone is the reason.
  const Case cases[] = {
      {at("C/Home.tkwl"), "no-such-id", "no-such-id"},
      {at("elsewhere/Far.tkwl"), "id-Far away", "Far.tkwl"},
      {at("C/Missing.tkwl"), "x", "Missing.tkwl"},
      {at("C/Newer.tkwl"), "x", "Newer.tkwl"},
  };
  const std::string before = file_text(at("C/Home.tkwl"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    try {
      tick(*api, c.path, c.id, true);
      ADD_FAILURE() << "expected a refusal";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(c.names)) << e.what();
    }
  }
  EXPECT_EQ(before, file_text(at("C/Home.tkwl")));
  // Compared byte for byte: a file of another version must not be rewritten, not even with equal
  // content in another layout.
  EXPECT_EQ(R"({"version": 2, "name": "Newer", "tasks": []})", file_text(at("C/Newer.tkwl")));
  const Json p(at("C/Home.tkwl").string());
  // A path alone is not enough: without an id and a state the call refuses.
  EXPECT_THROW(api->set_task_done(&p, nullptr, nullptr), std::runtime_error);
}

}  // namespace
}  // namespace tickwell
