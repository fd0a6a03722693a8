// Tasks appended to and taken out of any checklist within reach (a move
// between checklists, its undo, and a move whose second write fails),
// copies of a checklist, and checklists put back from the trash.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "records/checklist.h"
#include "records/client_state.h"
#include "service/checklist_api.h"
#include "service/service_test_support.h"
#include "storage/locations.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;
using testing::write_text;

// A task written as "text" (open) or "+text" (done), its id "id-text".
Task task(std::string text, std::vector<Task> children = {}) {
  Task t;
  t.done = text.starts_with("+");
  t.text = t.done ? text.substr(1) : text;
  t.id = "id-" + t.text;
  t.progress = t.done ? 100 : 0;
  t.created_at = 77;
  t.children = std::move(children);
  return t;
}

void write_document(const fs::path& path, std::vector<Task> tasks) {
  Document document;
  document.name = path.stem().string();
  document.created_at = 1'000;
  document.updated_at = 2'000;
  document.tasks = std::move(tasks);
  write_document_file(path, document);
}

Document read(const fs::path& path) {
  std::optional<Document> document = parse_document_text(testing::read_text(path));
  if (!document) throw std::runtime_error("test cannot read " + path.string());
  return *document;
}

std::vector<std::string> texts(const std::vector<Task>& tasks) {
  std::vector<std::string> out;
  for (const Task& t : tasks) {
    out.push_back(t.text);
    for (const std::string& child : texts(t.children)) out.push_back("  " + child);
  }
  return out;
}
using Texts = std::vector<std::string>;

class TransferTest : public testing::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    store_migrated_settings();
  }

  static Json append(ChecklistApi& api, const fs::path& path, const std::vector<Task>& tasks) {
    const Json p(path.string());
    const Json t = tasks_to_json(tasks);
    return api.append_tasks(&p, &t);
  }
  static Json remove(ChecklistApi& api, const fs::path& path, const Json& ids) {
    const Json p(path.string());
    return api.remove_tasks(&p, &ids);
  }
};

TEST_F(TransferTest, AppendKeepsIdsTimesAndProgressAndMergesWithAWriterMeanwhile) {
  write_document(at("C/Home.tkwl"), {task("Bills")});
  write_document(at("C/Work.tkwl"), {task("Report")});
  ChecklistApi& api = opened(at("C/Work.tkwl"));
  Task moved = task("Plants", {task("+Water"), task("Feed")});
  moved.children[1].progress = 40;

  // Another writer adds a task right before the append lands: both stay.
  int landed = 0;
  env.on_before_replace = [&] {
    if (landed++ == 0) write_document(at("C/Home.tkwl"), {task("Bills"), task("theirs")});
  };
  EXPECT_EQ(Json({{"ok", true}}), append(api, at("C/Home.tkwl"), {moved, task("Gas")}));
  const Document home = read(at("C/Home.tkwl"));
  EXPECT_EQ((Texts{"Bills", "Plants", "  Water", "  Feed", "Gas", "theirs"}), texts(home.tasks));
  EXPECT_EQ(moved, home.tasks[1]);
  env.on_before_replace = nullptr;

  // The window's own checklist: the window hears of it as of a change made elsewhere.
  append(api, at("C/Work.tkwl"), {task("Call")});
  EXPECT_EQ((Texts{"Report", "Call"}), texts(read(at("C/Work.tkwl")).tasks));
  const Json change = api.check_outside_change();
  ASSERT_TRUE(change.is_object());
  EXPECT_EQ("changed", change.value("change", ""));
  EXPECT_EQ((Texts{"Report", "Call"}), texts(api.cached_state().tasks));
}

TEST_F(TransferTest, AppendRefusesNamingWhyAndWritesNothing) {
  write_document(at("C/Home.tkwl"), {task("Bills", {task("Rent")})});
  write_document(at("far/Far.tkwl"), {});
  write_text(at("C/Newer.tkwl"), R"({"version": 2, "name": "Newer", "tasks": []})");
  ChecklistApi& api = opened(at("C/Home.tkwl"));
  Task no_id = task("nameless");
  no_id.id = "";
  struct Case {
    const char* name;
    fs::path path;
    Json tasks;
    std::string names;  // what the error names
  };
  const Case cases[] = {
      {"an id the target holds, deep down", at("C/Home.tkwl"),
       tasks_to_json({task("New"), task("Rent again")}), "id-Rent"},
      {"a task without id", at("C/Home.tkwl"), tasks_to_json({no_id}), "has no id"},
      {"an id given twice", at("C/Home.tkwl"), tasks_to_json({task("A", {task("A")})}),
       "id-A is given twice"},
      {"no list", at("C/Home.tkwl"), Json("tasks"), "needs a list of tasks"},
      {"out of reach", at("far/Far.tkwl"), tasks_to_json({task("x")}), "Far.tkwl"},
      {"missing", at("C/Missing.tkwl"), tasks_to_json({task("x")}), "no such file"},
      {"a newer version's file", at("C/Newer.tkwl"), tasks_to_json({task("x")}), "Newer.tkwl"},
  };
  // "Rent again" has the id "id-Rent again": give it the taken one.
  Json taken = cases[0].tasks;
  taken[1]["id"] = "id-Rent";
  const std::string before = testing::read_text(at("C/Home.tkwl"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json p(c.path.string());
    const Json& t = &c == &cases[0] ? taken : c.tasks;
    try {
      api.append_tasks(&p, &t);
      ADD_FAILURE() << "appended";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(c.names)) << e.what();
    }
  }
  EXPECT_EQ(before, testing::read_text(at("C/Home.tkwl")));
  EXPECT_EQ(R"({"version": 2, "name": "Newer", "tasks": []})",
            testing::read_text(at("C/Newer.tkwl")));
}

// The page moves tasks as: append to the target, then save the source
// without them; undo takes them out of the target after the source has
// them back. Either way a failure between the two writes leaves a copy.
TEST_F(TransferTest, AMoveWritesTheTargetFirstSoAFailedSecondWriteLosesNothing) {
  write_document(at("C/Source.tkwl"), {task("keep"), task("go", {task("+sub")})});
  write_document(at("C/Target.tkwl"), {task("there")});
  ChecklistApi& api = opened(at("C/Source.tkwl"));
  Json page = client_state_to_json(api.cached_state());
  const Task going = api.cached_state().tasks[1];

  ASSERT_EQ(Json({{"ok", true}}), append(api, at("C/Target.tkwl"), {going}));
  Json without = page;
  without["tasks"].erase(1);
  env.on_before_replace = [] { throw std::runtime_error("the disk is full"); };
  EXPECT_THROW(api.save_state(without), std::runtime_error);
  env.on_before_replace = nullptr;
  // A copy in both, none lost.
  EXPECT_EQ((Texts{"keep", "go", "  sub"}), texts(read(at("C/Source.tkwl")).tasks));
  EXPECT_EQ((Texts{"there", "go", "  sub"}), texts(read(at("C/Target.tkwl")).tasks));

  // The retried save goes through: the task is in the target only.
  EXPECT_EQ(true, api.save_state(without).value("ok", false));
  EXPECT_EQ((Texts{"keep"}), texts(read(at("C/Source.tkwl")).tasks));

  // Undo: the source gets it back, then the target lets it go.
  EXPECT_EQ(true, api.save_state(page).value("ok", false));
  EXPECT_EQ((Json{{"ok", true}, {"removed", 1}}),
            remove(api, at("C/Target.tkwl"), Json::array({"id-go"})));
  EXPECT_EQ((Texts{"there"}), texts(read(at("C/Target.tkwl")).tasks));
  EXPECT_EQ((Texts{"keep", "go", "  sub"}), texts(read(at("C/Source.tkwl")).tasks));
  EXPECT_EQ(going, read(at("C/Source.tkwl")).tasks[1]);
  // Taken already: nothing to take, nothing written.
  const std::string target = testing::read_text(at("C/Target.tkwl"));
  EXPECT_EQ(0, remove(api, at("C/Target.tkwl"), Json::array({"id-go"})).value("removed", -1));
  EXPECT_EQ(target, testing::read_text(at("C/Target.tkwl")));
  EXPECT_THROW(remove(api, at("C/Target.tkwl"), Json::array({1})), std::runtime_error);

  // A target of a new name is made first, numbered, and the window stays.
  const Json name("Target");
  const Json made = api.add_checklist(&name);
  EXPECT_EQ((Json{{"ok", true}, {"path", at("C/Target 1.tkwl").string()}, {"name", "Target 1"}}),
            made);
  EXPECT_TRUE(read(at("C/Target 1.tkwl")).tasks.empty());
  EXPECT_EQ(at("C/Source.tkwl"), api.current_document_path());
}

TEST_F(TransferTest, DuplicateAndTemplateMakeANumberedCopyWithNewIds) {
  Task plants = task("Plants", {task("+Water"), task("Feed")});
  plants.children[1].progress = 30;
  write_document(at("C/Groceries.tkwl"), {plants, task("+Milk")});
  ChecklistApi& api = opened(at("C/Groceries.tkwl"));
  const std::string original = testing::read_text(at("C/Groceries.tkwl"));
  const Json path(at("C/Groceries.tkwl").string());
  const Json no(false), yes(true);

  const Json copy = api.duplicate_checklist(&path, &no);
  EXPECT_EQ(at("C/Groceries 1.tkwl").string(), copy.value("path", ""));
  EXPECT_EQ("Groceries 1", copy.value("name", ""));
  const Document duplicate = read(at("C/Groceries 1.tkwl"));
  EXPECT_EQ((Texts{"Plants", "  Water", "  Feed", "Milk"}), texts(duplicate.tasks));
  EXPECT_TRUE(duplicate.tasks[0].children[0].done);
  EXPECT_EQ(30, duplicate.tasks[0].children[1].progress);

  const Json made = api.duplicate_checklist(&path, &yes);
  EXPECT_EQ("Groceries 2", made.value("name", ""));
  const Document fresh = read(at("C/Groceries 2.tkwl"));
  EXPECT_EQ((Texts{"Plants", "  Water", "  Feed", "Milk"}), texts(fresh.tasks));
  std::set<std::string> ids{"id-Plants", "id-Water", "id-Feed", "id-Milk"};
  const std::function<void(const std::vector<Task>&)> check = [&](const std::vector<Task>& tasks) {
    for (const Task& t : tasks) {
      EXPECT_FALSE(t.done) << t.text;
      EXPECT_EQ(0, t.progress) << t.text;
      EXPECT_TRUE(ids.insert(t.id).second) << "id reused: " << t.id;
      check(t.children);
    }
  };
  check(fresh.tasks);
  for (const Task& t : duplicate.tasks) EXPECT_TRUE(ids.insert(t.id).second) << t.id;

  // The source and the window stay as they were.
  EXPECT_EQ(original, testing::read_text(at("C/Groceries.tkwl")));
  EXPECT_EQ(at("C/Groceries.tkwl"), api.current_document_path());
}

TEST_F(TransferTest, ADeletedChecklistComesBackFromTheTrash) {
  write_document(at("C/Home.tkwl"), {task("home")});
  write_document(at("C/Old.tkwl"), {task("old")});
  write_document(at("far/Outside.tkwl"), {task("outside")});
  ChecklistApi& api = opened(at("far/Outside.tkwl"));
  const Json home(at("C/Home.tkwl").string());
  api.open_checklist(&home);
  const std::string old_bytes = testing::read_text(at("C/Old.tkwl"));
  int minute = 0;
  env.clock = [&] { return 1'700'000'000'000 + 60'000 * minute++; };
  for (const char* gone : {"C/Old.tkwl", "far/Outside.tkwl"}) {
    const Json p(at(gone).string());
    api.delete_checklist(&p);
  }
  const std::vector<TrashedFile> trashed = api.list_trashed_checklists();
  ASSERT_EQ(2u, trashed.size());
  EXPECT_EQ(at("far/Outside.tkwl"), trashed[0].original);  // the latest first
  EXPECT_EQ(at("C/Old.tkwl"), trashed[1].original);

  const Json old(at("C/Old.tkwl").string());
  EXPECT_EQ(at("C/Old.tkwl").string(), api.restore_checklist(&old).value("path", ""));
  EXPECT_EQ(old_bytes, testing::read_text(at("C/Old.tkwl")));
  // One from outside the folder is within reach again: a recent one.
  const Json outside(at("far/Outside.tkwl").string());
  api.restore_checklist(&outside);
  bool listed = false;
  for (const ChecklistSummary& s : api.list_checklists()) {
    listed = listed || s.path == at("far/Outside.tkwl");
  }
  EXPECT_TRUE(listed);
  EXPECT_TRUE(api.list_trashed_checklists().empty());

  // Nothing from there in the trash any more.
  try {
    api.restore_checklist(&old);
    ADD_FAILURE() << "restored twice";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("Old.tkwl")) << e.what();
  }
}

}  // namespace
}  // namespace tickwell
