// Other writers: two windows on one file, files changed, replaced, renamed,
// deleted or left unreadable elsewhere, and two processes' settings.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <fstream>

#include "records/checklist_merge.h"
#include "records/client_state.h"
#include "service/checklist_api.h"
#include "service/service_test_support.h"
#include "storage/locations.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;
using testing::count_files;
using testing::read_text;
using testing::task_texts;
using testing::write_checklist;
using testing::write_text;

class ChecklistSyncTest : public testing::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    store_migrated_settings();
    write_checklist(plan(), {"a"});
  }

  fs::path plan() const { return at("C/Plan.tkwl"); }

  // A service after its initial load on the plan, as a window has it.
  std::unique_ptr<ChecklistApi> window() {
    auto api = std::make_unique<ChecklistApi>(settings_path(), plan(), false, env);
    env.on_pause = [this](std::chrono::milliseconds) { ++pauses; };
    page = client_state_to_json(api->load_state());
    return api;
  }

  // The page's state with one more top-level task.
  static Json with_task(Json state, const std::string& text) {
    state["tasks"].push_back(task_to_json(Task{"id-" + text, text, false, 0, 1, false, {}}));
    return state;
  }

  static std::vector<std::string> texts(const fs::path& path) {
    const std::optional<Document> document = load_document_if_available(path);
    return document ? task_texts(*document) : std::vector<std::string>{"(unreadable)"};
  }
  static std::vector<std::string> texts(const Json& state) {
    return task_texts(sanitize_document(Json{{"tasks", state["tasks"]}}).tasks);
  }

  // Another program adds a task to the file.
  enum class Writer { replaces_by_rename, writes_in_place };
  void add_elsewhere(const fs::path& path, const std::string& text, Writer how) {
    Document document = *load_document_if_available(path);
    document.tasks.push_back(Task{"id-" + text, text, false, 0, 1, false, {}});
    if (how == Writer::replaces_by_rename) {
      write_document_file(path, document);
    } else {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << format_document(document);
    }
  }

  Json page;
  int pauses = 0;
};

TEST_F(ChecklistSyncTest, TwoWindowsOnOneFileKeepEachOthersTasks) {
  auto a = window();
  const Json page_a = page;
  auto b = window();
  const Json page_b = page;

  EXPECT_EQ(Json({{"ok", true}}), a->save_state(with_task(page_a, "Eggs")));
  const Json reply = b->save_state(with_task(page_b, "Butter"));

  // B merged: both in the file, and B's page is told what the file holds.
  EXPECT_EQ((std::vector<std::string>{"a", "Butter", "Eggs"}), texts(plan()));
  ASSERT_TRUE(reply.contains("state"));
  EXPECT_EQ((std::vector<std::string>{"a", "Butter", "Eggs"}), texts(reply["state"]));

  // A hears of it while idle, and its page fetches the merged state.
  EXPECT_EQ("changed", a->check_outside_change()["change"]);
  EXPECT_EQ(nullptr, a->check_outside_change());  // one notice per change
  const Json refreshed = a->refresh_state();
  EXPECT_EQ((std::vector<std::string>{"a", "Butter", "Eggs"}), texts(refreshed["state"]));

  // A page that took the refreshed state names its revision; one that kept
  // its own edits does not. Either way nothing is lost.
  Json took = with_task(refreshed["state"], "Milk");
  took["baseRevision"] = refreshed["revision"];
  EXPECT_EQ(Json({{"ok", true}}), a->save_state(took));
  EXPECT_EQ((std::vector<std::string>{"a", "Butter", "Eggs", "Milk"}), texts(plan()));

  Json kept_own = with_task(page_b, "Butter");
  kept_own = with_task(kept_own, "Jam");
  b->save_state(kept_own);
  EXPECT_EQ((std::vector<std::string>{"a", "Butter", "Jam", "Eggs", "Milk"}), texts(plan()));
}

// Saves that carry only the page's changes rest on the tree the page holds:
// after a merge or a refresh, that is the state handed out, named by the
// revision that came with it, and no earlier one.
TEST_F(ChecklistSyncTest, ChangesAfterAnOutsideChangeRestOnTheStateThePageTook) {
  auto api = window();
  Json state = page;
  state.erase("tasks");
  auto send = [&](const Json& base, const std::string& edits, const Json& revision = nullptr) {
    Json sent = state;
    if (!revision.is_null()) sent["baseRevision"] = revision;
    return Json::parse(
        api->call("save_changes", "[" + sent.dump() + "," + base.dump() + "," + edits + "]"));
  };
  auto add = [](int at, const std::string& text) {
    return R"([{"list": [], "start": )" + std::to_string(at) +
           R"(, "remove": 0, "insert": [{"id": "id-)" + text + R"(", "text": ")" + text +
           R"(", "done": false, "progress": 0, "created_at": 1, "collapsed": false,
           "children": []}]}])";
  };
  const Json stale = {{"ok", false}, {"reason", "stale"}};

  const Json first = send(nullptr, add(1, "mine"));
  ASSERT_EQ(true, first["ok"]);
  add_elsewhere(plan(), "theirs", Writer::replaces_by_rename);
  const Json merged = send(first["revision"], add(2, "more"));
  ASSERT_TRUE(merged.contains("state")) << merged.dump();
  EXPECT_EQ((std::vector<std::string>{"a", "mine", "more", "theirs"}), texts(merged["state"]));

  // The page took the merged state: its next changes are counted from it.
  EXPECT_EQ(stale, send(first["revision"], R"([{"task": [3], "fields": {"text": "theirs!"}}])"));
  // Nothing new to merge: the answer is small, without a state.
  EXPECT_EQ(Json({{"ok", true}, {"revision", merged["revision"].get<int>() + 1}}),
            send(merged["revision"], R"([{"task": [3], "fields": {"text": "theirs!"}}])",
                 merged["revision"]));
  EXPECT_EQ((std::vector<std::string>{"a", "mine", "more", "theirs!"}), texts(plan()));

  // Seen while idle: the tree held is the file's, and only the refreshed
  // state's revision names it, even after a whole save.
  Json whole = page;
  whole["tasks"] = merged["state"]["tasks"];
  whole["tasks"][3]["text"] = "theirs!";
  ASSERT_EQ(Json({{"ok", true}}), api->save_state(whole));
  add_elsewhere(plan(), "later", Writer::writes_in_place);
  ASSERT_EQ("changed", api->check_outside_change()["change"]);
  EXPECT_EQ(stale, send(nullptr, add(0, "lost")));
  const Json refreshed = api->refresh_state();
  EXPECT_EQ(true, send(refreshed["revision"], add(0, "first"), refreshed["revision"])["ok"]);
  EXPECT_EQ((std::vector<std::string>{"first", "a", "mine", "more", "theirs!", "later"}),
            texts(plan()));
}

TEST_F(ChecklistSyncTest, AnotherWriterBetweenTwoSaves) {
  struct Case {
    const char* name;
    Writer how;
  };
  const Case cases[] = {{"replaced by rename (a new inode)", Writer::replaces_by_rename},
                        {"written in place (the same inode)", Writer::writes_in_place}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_checklist(plan(), {"a"});
    auto api = window();
    EXPECT_EQ(Json({{"ok", true}}), api->save_state(with_task(page, "mine")));
    add_elsewhere(plan(), "theirs", c.how);

    const Json reply = api->save_state(with_task(with_task(page, "mine"), "more"));
    EXPECT_EQ((std::vector<std::string>{"a", "mine", "more", "theirs"}), texts(plan()));
    EXPECT_EQ((std::vector<std::string>{"a", "mine", "more", "theirs"}), texts(reply["state"]));
    EXPECT_EQ(texts(plan()), task_texts(api->load_state().tasks));

    // Seen while idle too, and closing (nothing more to write) keeps it.
    add_elsewhere(plan(), "later", c.how);
    EXPECT_EQ("changed", api->check_outside_change()["change"]);
    EXPECT_EQ((std::vector<std::string>{"a", "mine", "more", "theirs", "later"}),
              task_texts(api->load_state().tasks));
  }
}

TEST_F(ChecklistSyncTest, NobodyElseWroteThenTheSaveIsThePlainOne) {
  auto api = window();
  const Json state = with_task(page, "b");
  EXPECT_EQ(Json({{"ok", true}}), api->save_state(state));
  const Document written = *load_document_if_available(plan());
  EXPECT_EQ(format_document(written), read_text(plan()));
  // Touching the file without changing it is no change either.
  fs::last_write_time(plan(), fs::file_time_type::clock::now());
  EXPECT_EQ(nullptr, api->check_outside_change());
  EXPECT_EQ(Json({{"ok", true}}), api->save_state(with_task(state, "c")));
}

TEST_F(ChecklistSyncTest, AnUnreadableFileIsKeptBesideItBeforeTheWrite) {
  auto api = window();
  write_text(plan(), "{\"tasks\": [half written");
  EXPECT_EQ(nullptr, api->check_outside_change());  // left for the write

  const Json reply = api->save_state(with_task(page, "mine"));
  EXPECT_EQ(3, pauses);  // read again after each wait before giving up
  const fs::path copy = at("C/Plan.tkwl.unreadable");
  EXPECT_EQ("{\"tasks\": [half written", read_text(copy));
  EXPECT_NE(std::string::npos, reply["notice"].get<std::string>().find(copy.string()));
  EXPECT_EQ((std::vector<std::string>{"a", "mine"}), texts(plan()));

  // A second time, the copy gets the next name.
  write_text(plan(), "garbage");
  api->save_state(with_task(page, "mine"));
  EXPECT_EQ("garbage", read_text(at("C/Plan.tkwl.unreadable-2")));

  // A file that becomes readable while the write waits is merged, not copied.
  Document theirs = *load_document_if_available(plan());
  theirs.tasks.push_back(Task{"id-theirs", "theirs", false, 0, 1, false, {}});
  write_text(plan(), "half");
  env.on_pause = [&](std::chrono::milliseconds) { write_document_file(plan(), theirs); };
  const Json merged = api->save_state(with_task(with_task(page, "mine"), "again"));
  EXPECT_FALSE(merged.contains("notice"));
  EXPECT_EQ((std::vector<std::string>{"a", "mine", "again", "theirs"}), texts(plan()));
  EXPECT_FALSE(fs::exists(at("C/Plan.tkwl.unreadable-3")));
}

// Something in the file's place that cannot be read as a file (here a pipe;
// a file without read permission is the same) is left alone.
TEST_F(ChecklistSyncTest, WhatCannotBeReadAtAllIsNotWritten) {
  auto api = window();
  if (native_platform() == Platform::windows) GTEST_SKIP() << "Windows has no FIFOs in folders";
  fs::remove(plan());
  ASSERT_TRUE(testing::make_fifo(plan()));
  EXPECT_THROW(api->save_state(with_task(page, "mine")), std::runtime_error);
  EXPECT_TRUE(fs::is_fifo(plan()));
}

TEST_F(ChecklistSyncTest, ADeletedFileIsWrittenAgainAtTheNextChange) {
  {
    SCOPED_TRACE("noticed while idle");
    auto api = window();
    fs::remove(plan());
    const Json notice = api->check_outside_change();
    EXPECT_EQ("deleted", notice["change"]);
    EXPECT_NE(std::string::npos, notice["notice"].get<std::string>().find("Plan.tkwl"));
    EXPECT_EQ(nullptr, api->check_outside_change());
    EXPECT_EQ((std::vector<std::string>{"a"}), task_texts(api->load_state().tasks));
    EXPECT_EQ(Json({{"ok", true}}), api->save_state(with_task(page, "b")));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), texts(plan()));
  }
  {
    SCOPED_TRACE("noticed by the save");
    write_checklist(plan(), {"a"});
    auto api = window();
    fs::remove(plan());
    const Json reply = api->save_state(with_task(page, "c"));
    EXPECT_NE(std::string::npos, reply["notice"].get<std::string>().find("deleted"));
    EXPECT_EQ((std::vector<std::string>{"a", "c"}), texts(plan()));
  }
}

TEST_F(ChecklistSyncTest, ARenameElsewhereIsFollowed) {
  struct Case {
    const char* name;
    std::function<void()> rename;
  };
  std::unique_ptr<ChecklistApi> other;
  const Json trip("Trip");
  // A page that typed on instead of taking a save's reply still names the
  // old file and name at its next save: that reply tells it again.
  const auto save_again_under_the_old_name = [&](ChecklistApi& api) {
    const Json again = api.save_state(with_task(with_task(page, "b"), "c"));
    ASSERT_TRUE(again.contains("state")) << again.dump();
    EXPECT_EQ(at("C/Trip.tkwl").string(), again["state"]["documentPath"]);
    EXPECT_EQ("Trip", again["state"]["checklistName"]);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), texts(at("C/Trip.tkwl")));
    EXPECT_FALSE(fs::exists(plan()));
  };
  const Case cases[] = {
      {"by a file manager", [&] { fs::rename(plan(), at("C/Trip.tkwl")); }},
      {"by another window", [&] { other->rename_checklist(&trip); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(checklists());
    write_checklist(plan(), {"a"});
    other = window();
    auto api = window();
    c.rename();

    EXPECT_EQ("moved", api->check_outside_change()["change"]);
    const ClientState state = *api->initial_state_cache();
    EXPECT_EQ(at("C/Trip.tkwl").string(), state.document_path);
    EXPECT_EQ("Trip", state.checklist_name);
    EXPECT_EQ(at("C/Trip.tkwl").string(), stored_settings().recent_files.front());

    // The page still names the old file and name until it refreshes; the
    // reply tells it both.
    const Json reply = api->save_state(with_task(page, "b"));
    EXPECT_FALSE(fs::exists(plan()));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), texts(at("C/Trip.tkwl")));
    EXPECT_EQ("Trip", read_record_file(at("C/Trip.tkwl")).value()["name"]);
    EXPECT_EQ(at("C/Trip.tkwl").string(), reply["state"]["documentPath"]);
    save_again_under_the_old_name(*api);
  }
  {
    SCOPED_TRACE("noticed by the save");
    fs::remove_all(checklists());
    write_checklist(plan(), {"a"});
    auto api = window();
    fs::rename(plan(), at("C/Trip.tkwl"));
    const Json reply = api->save_state(with_task(page, "b"));
    EXPECT_EQ(at("C/Trip.tkwl").string(), reply["state"]["documentPath"]);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), texts(at("C/Trip.tkwl")));
    EXPECT_FALSE(fs::exists(plan()));
    save_again_under_the_old_name(*api);
  }
  {
    SCOPED_TRACE("two files that could be it: neither is followed");
    fs::remove_all(checklists());
    write_checklist(plan(), {"a"});
    auto api = window();
    fs::copy_file(plan(), at("C/Plan (copy).tkwl"));
    write_checklist(at("C/Plan 2.tkwl"), {"a"});
    fs::remove(plan());
    EXPECT_EQ("deleted", api->check_outside_change()["change"]);
  }
}

TEST_F(ChecklistSyncTest, ARenameKeepsWhatAnotherWriterAdded) {
  auto api = window();
  add_elsewhere(plan(), "theirs", Writer::replaces_by_rename);
  const Json name("Trip");
  Json state = with_task(page, "mine");
  const ClientState renamed = api->rename_checklist(&name, &state);
  EXPECT_EQ((std::vector<std::string>{"a", "mine", "theirs"}), texts(at("C/Trip.tkwl")));
  EXPECT_EQ((std::vector<std::string>{"a", "mine", "theirs"}), task_texts(renamed.tasks));
  EXPECT_FALSE(fs::exists(plan()));
}

// A save naming a checklist this service never read writes what it was
// given: there is no version it rests on to merge over.
TEST_F(ChecklistSyncTest, AFileNotOpenedHereIsWrittenAsGiven) {
  write_checklist(at("other/Notes.tkwl"), {"dropped by the caller"});
  auto api = window();
  Json state = with_task(page, "mine");
  state["documentPath"] = at("other/Notes.tkwl").string();
  api->save_state(state);
  EXPECT_EQ((std::vector<std::string>{"a", "mine"}), texts(at("other/Notes.tkwl")));
}

// Another writer lands between the save's look at the file and the moment
// its new content replaces it, in each of the ways programs write files.
TEST_F(ChecklistSyncTest, AVersionThatLandsDuringASaveIsMergedNotReplaced) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> write;
    std::vector<std::string> want;
  };
  auto add_theirs = [this](const fs::path& path, Writer how) {
    add_elsewhere(path, "theirs", how);
  };
  const Case cases[] = {
      {"in place",
       [&](const fs::path& p) { add_theirs(p, Writer::writes_in_place); },
       {"a", "mine", "theirs"}},
      {"write and rename",
       [&](const fs::path& p) { add_theirs(p, Writer::replaces_by_rename); },
       {"a", "mine", "theirs"}},
      {"delete and recreate",
       [&](const fs::path& p) {
         Document document = *load_document_if_available(p);
         document.tasks.push_back(Task{"id-theirs", "theirs", false, 0, 1, false, {}});
         fs::remove(p);
         write_text(p, format_document(document));
       },
       {"a", "mine", "theirs"}},
      {"delete", [](const fs::path& p) { fs::remove(p); }, {"a", "mine"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_checklist(plan(), {"a"});
    auto api = window();
    int landed = 0;
    env.on_before_replace = [&] {
      if (landed++ == 0) c.write(plan());
    };
    const Json reply = api->save_state(with_task(page, "mine"));
    EXPECT_EQ(c.want, texts(plan()));
    if (reply.contains("state")) {
      EXPECT_EQ(c.want, texts(reply["state"]));
    }
    EXPECT_EQ(1u, count_files(checklists()));  // no temporary file or copy left behind
  }
}

// A program that opened the file to write it in place before a save took
// that version out of its place, and writes into it only afterwards: its
// change is merged, at the next check (written at once) or at the next save.
TEST_F(ChecklistSyncTest, AWriteIntoTheVersionASaveTookOutIsMerged) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows renames no file over one that another program holds open: "
                  "no version is taken out to be written into late";
#else
  for (const bool next_is_check : {true, false}) {
    SCOPED_TRACE(next_is_check ? "next a check" : "next a save");
    write_checklist(plan(), {"a"});
    auto api = window();
    Document theirs = *load_document_if_available(plan());
    theirs.tasks.push_back(Task{"id-theirs", "theirs", false, 0, 1, false, {}});
    const int opened_before = ::open(plan().c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(opened_before, 0);
    const Json reply = api->save_state(with_task(page, "mine"));
    EXPECT_FALSE(reply.contains("state"));
    const std::string bytes = format_document(theirs);
    ASSERT_EQ(0, ::ftruncate(opened_before, 0));
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()),
              ::pwrite(opened_before, bytes.data(), bytes.size(), 0));
    ::close(opened_before);
    if (next_is_check) {
      const Json change = api->check_outside_change();
      ASSERT_TRUE(change.is_object());
      EXPECT_EQ("changed", change["change"]);
      EXPECT_EQ((std::vector<std::string>{"a", "mine", "theirs"}), texts(plan()));
      EXPECT_EQ((std::vector<std::string>{"a", "mine", "theirs"}),
                texts(api->refresh_state()["state"]));
    } else {
      const Json next = api->save_state(with_task(with_task(page, "mine"), "more"));
      EXPECT_EQ((std::vector<std::string>{"a", "mine", "more", "theirs"}), texts(plan()));
      EXPECT_EQ((std::vector<std::string>{"a", "mine", "more", "theirs"}), texts(next["state"]));
    }
    EXPECT_EQ(1u, count_files(checklists()));
  }
#endif
}

// The page keeps typing on its own state after a merge it did not take;
// when the file is then deleted or left unreadable, the save still holds
// what was merged before.
TEST_F(ChecklistSyncTest, ADeletedOrUnreadableFileKeepsWhatWasMergedBefore) {
  const std::function<void(const fs::path&)> faults[] = {
      [](const fs::path& p) { fs::remove(p); },
      [](const fs::path& p) { write_text(p, "{\"tasks\": [half"); },
  };
  for (const auto& fault : faults) {
    write_checklist(plan(), {"a"});
    for (const auto& entry : fs::directory_iterator(checklists())) {
      if (entry.path() != plan()) fs::remove(entry.path());
    }
    auto api = window();
    add_elsewhere(plan(), "theirs", Writer::replaces_by_rename);
    const Json first = with_task(page, "one");
    ASSERT_TRUE(api->save_state(first).contains("state"));  // merged; the page goes on typing
    fault(plan());
    api->save_state(with_task(first, "two"));
    EXPECT_EQ((std::vector<std::string>{"a", "one", "two", "theirs"}), texts(plan()));
  }
}

// A writer that takes its time (a sync tool writing a large file in place)
// is waited for while its file grows, and its version is then merged.
TEST_F(ChecklistSyncTest, AFileStillBeingWrittenIsWaitedFor) {
  auto api = window();
  Document theirs = *load_document_if_available(plan());
  theirs.tasks.push_back(Task{"id-theirs", "theirs", false, 0, 1, false, {}});
  const std::string text = format_document(theirs);
  const std::size_t steps = 8;  // more reads than the first retries allow
  std::size_t written = 0;
  write_text(plan(), "");
  env.on_pause = [&](std::chrono::milliseconds) {
    ++written;
    write_text(plan(), text.substr(0, text.size() * std::min(written, steps) / steps));
  };
  api->save_state(with_task(page, "mine"));
  EXPECT_EQ((std::vector<std::string>{"a", "mine", "theirs"}), texts(plan()));
  EXPECT_EQ(1u, count_files(checklists()));  // no NAME.unreadable
}

// One window renames the checklist while another window's save is between
// its look and its replace: the save follows the file, and the old name is
// not written again.
TEST_F(ChecklistSyncTest, ARenameDuringASaveLeavesOneFile) {
  auto a = window();
  const Json page_a = page;
  auto b = window();
  const Json page_b = page;
  const Json name("Trip");
  env.on_before_replace = [&] {
    env.on_before_replace = {};
    a->rename_checklist(&name, &page_a);
  };
  b->save_state(with_task(page_b, "mine"));
  EXPECT_FALSE(fs::exists(plan()));
  EXPECT_EQ((std::vector<std::string>{"a", "mine"}), texts(at("C/Trip.tkwl")));
  EXPECT_EQ(1u, count_files(checklists()));
}

TEST_F(ChecklistSyncTest, TwoProcessesKeepEachOthersSettings) {
  write_checklist(at("C/Other.tkwl"), {"o"});
  auto a = window();
  ChecklistApi b(settings_path(), at("C/Other.tkwl"), false, env);
  Json page_b = client_state_to_json(b.load_state());

  // B turns on the dark theme; A saves with its unchanged display settings.
  page_b["theme"] = "dark";
  b.save_state(page_b);
  a->save_state(with_task(page, "x"));

  const Settings stored = stored_settings();
  EXPECT_EQ("dark", stored.theme);
  EXPECT_EQ((std::vector<std::string>{plan().string(), at("C/Other.tkwl").string()}),
            stored.recent_files);
}

}  // namespace
}  // namespace tickwell
