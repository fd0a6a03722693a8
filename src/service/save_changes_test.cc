// save_changes writes what save_state writes for the same tree, byte for
// byte and write for write, and refuses changes made from another tree.
#include <gtest/gtest.h>

#include <regex>

#include "records/client_state.h"
#include "records/records_test_support.h"
#include "service/checklist_api.h"
#include "service/service_test_support.h"
#include "storage/locations.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;

constexpr char START[] = R"([
  {"id": "a", "text": "A", "progress": 40, "created_at": 5, "collapsed": true,
   "children": [{"id": "a1", "text": "A1"}, {"id": "a2", "text": "A2", "done": true}]},
  {"id": "b", "text": "B"},
  {"id": "c", "text": "C", "children": [{"id": "c1", "text": "caf\u00e9 \ud83d\ude00"}]}
])";

// Each step: the edits the page sends, and the whole task list the page then
// shows (what save_state would be sent).
struct Step {
  const char* name;
  // A JSON list of edits in two forms. "task" is the index path of a task whose "fields" change;
  // "list" is the path of the task whose children are spliced ([] for the top list), with "remove"
  // tasks dropped at "start" and those of "insert" put there.
  const char* edits;
  // Leaves out fields that the edits spell out, such as progress 0 on a1. Both must be written
  // alike, so the comparison covers the defaults too.
  const char* tasks;
};

// After the paste, and again after the move is undone.
constexpr char AFTER_PASTE[] =
    R"([{"id": "a", "text": "A", "progress": 40, "created_at": 5, "collapsed": true,
         "children": [{"id": "a1", "text": "A1"}, {"id": "a2", "text": "A2", "done": true}]},
        {"id": "b", "text": "Bread"},
        {"id": "c", "text": "C", "children": [{"id": "c1", "text": "caf\u00e9 \ud83d\ude00"},
         {"id": "p", "text": "Pasted", "created_at": 9, "children": [
          {"id": "q", "text": "Q", "created_at": 9}]}]}])";

// The steps run in this order on one service, and the indexes of each count in the tree the step
// before it left. The last path, [2, 1, 0], reaches c, then p, then q only because the undo has
// put a1 and a2 back under a; straight after the move c stands at index 4. A step added or moved
// here can therefore shift the paths of those after it. The later tests rely on the first two
// steps following each other in the same way.
const Step STEPS[] = {
    {"typing", R"([{"task": [1], "fields": {"text": "Bread"}}])",
     R"([{"id": "a", "text": "A", "progress": 40, "created_at": 5, "collapsed": true,
          "children": [{"id": "a1", "text": "A1"}, {"id": "a2", "text": "A2", "done": true}]},
         {"id": "b", "text": "Bread"},
         {"id": "c", "text": "C", "children": [{"id": "c1", "text": "caf\u00e9 \ud83d\ude00"}]}])"},
    {"a paste of two tasks, one nested",
     R"([{"list": [2], "start": 1, "remove": 0, "insert": [
          {"id": "p", "text": "Pasted", "done": false, "progress": 0, "created_at": 9,
           "collapsed": false, "children": [{"id": "q", "text": "Q", "done": false,
           "progress": 0, "created_at": 9, "collapsed": false, "children": []}]}]}])",
     AFTER_PASTE},
    {"a move out of a parent, emptying it",
     R"([{"list": [0], "start": 0, "remove": 2, "insert": []},
         {"task": [0], "fields": {"collapsed": false}},
         {"list": [], "start": 1, "remove": 0, "insert": [
          {"id": "a1", "text": "A1", "done": false, "progress": 0, "created_at": 0,
           "collapsed": false, "children": []},
          {"id": "a2", "text": "A2", "done": true, "progress": 0, "created_at": 0,
           "collapsed": false, "children": []}]}])",
     R"([{"id": "a", "text": "A", "progress": 40, "created_at": 5},
         {"id": "a1", "text": "A1"}, {"id": "a2", "text": "A2", "done": true},
         {"id": "b", "text": "Bread"},
         {"id": "c", "text": "C", "children": [{"id": "c1", "text": "caf\u00e9 \ud83d\ude00"},
          {"id": "p", "text": "Pasted", "created_at": 9, "children": [
           {"id": "q", "text": "Q", "created_at": 9}]}]}])"},
    {"undo of the move",
     R"([{"list": [], "start": 1, "remove": 2, "insert": []},
         {"task": [0], "fields": {"collapsed": true}},
         {"list": [0], "start": 0, "remove": 0, "insert": [
          {"id": "a1", "text": "A1", "done": false, "progress": 0, "created_at": 0,
           "collapsed": false, "children": []},
          {"id": "a2", "text": "A2", "done": true, "progress": 0, "created_at": 0,
           "collapsed": false, "children": []}]}])",
     AFTER_PASTE},
    {"fields read as the sanitiser reads them",
     R"([{"task": [2, 1, 0], "fields": {"progress": 250, "done": "no", "text": 12}}])",
     R"([{"id": "a", "text": "A", "progress": 40, "created_at": 5, "collapsed": true,
          "children": [{"id": "a1", "text": "A1"}, {"id": "a2", "text": "A2", "done": true}]},
         {"id": "b", "text": "Bread"},
         {"id": "c", "text": "C", "children": [{"id": "c1", "text": "caf\u00e9 \ud83d\ude00"},
          {"id": "p", "text": "Pasted", "created_at": 9, "children": [
           {"id": "q", "text": 12, "created_at": 9, "progress": 250, "done": "no"}]}]}])"},
};

// Lays out two copies of one checklist, so that a test can drive one with edits and the other with
// whole saves and then compare the files.
class SaveChangesTest : public testing::ServiceTest {
 protected:
  void SetUp() override {
    // The base class sets `root` and creates the data folder, which the settings and at() below
    // depend on, so it goes first.
    ServiceTest::SetUp();
    store_migrated_settings();
    for (const char* where : {"C/Plan.tkwl", "whole/Plan.tkwl"}) {
      Document document;
      document.name = "Plan";
      // Both files get the same fixed times, because created_at is not masked in the comparison
      // and would otherwise be free to differ.
      document.created_at = document.updated_at = 1'700'000'000'000;
      const Json start = *parse_record_text(START);
      for (const Json& task : start) document.tasks.push_back(sanitize_task(task));
      write_document_file(at(where), document);
    }
  }

  // The page's state as it received it, without its tasks.
  static Json state_of(ChecklistApi& api) {
    Json state = client_state_to_json(api.load_state());
    // The tree that reaches the file can then come from the edits alone: save_changes fills in the
    // tasks from the tree it holds.
    state.erase("tasks");
    return state;
  }

  // save_changes through the bridge's way in, as the page calls it.
  static Json send_changes(ChecklistApi& api, const Json& state, const Json& base,
                           const char* edits) {
    // The three arguments go by position. A null base stands for the tree the page loaded or last
    // sent whole, and the edits are pasted in as raw text, so that a test can also send null or a
    // malformed list.
    const std::string arguments = "[" + state.dump() + "," + base.dump() + "," + edits + "]";
    return Json::parse(api.call("save_changes", arguments));
  }

  // A file's text with its update time taken out, which is the time of the write.
  static std::string without_update_time(const fs::path& path) {
    static const std::regex updated("\"updated_at\": [0-9]+");
    return std::regex_replace(testing::read_text(path), updated, "\"updated_at\": T");
  }
};

TEST_F(SaveChangesTest, WritesTheBytesOfAWholeSaveOfTheSameTree) {
  ChecklistApi& changes = opened(at("C/Plan.tkwl"));
  ChecklistApi& whole = opened(at("whole/Plan.tkwl"));
  const Json state = state_of(changes);
  // No save has answered yet, so null names the tree as loaded; after that, the revision in each
  // answer is the base of the next step.
  Json base = nullptr;
  for (const Step& step : STEPS) {
    SCOPED_TRACE(step.name);
    const Json result = send_changes(changes, state, base, step.edits);
    // Ends the test at the first refusal, since the later steps count on the tree this one leaves.
    ASSERT_EQ(true, result["ok"]) << result.dump();
    ASSERT_TRUE(result["revision"].is_number_integer());
    base = result["revision"];

    Json whole_state = state_of(whole);
    whole_state["tasks"] = *parse_record_text(step.tasks);
    whole.save_state(whole_state);
    EXPECT_EQ(without_update_time(at("whole/Plan.tkwl")), without_update_time(at("C/Plan.tkwl")));
    // The trees the services hand out must agree as well as the files. This load_state also falls
    // between one answer and the next step, so the revision has to outlast it.
    EXPECT_EQ(whole.load_state().tasks, changes.load_state().tasks);
  }
}

TEST_F(SaveChangesTest, MakesTheWritesOfASaveInTheirOrder) {
  ChecklistApi& api = opened(at("C/Plan.tkwl"));
  // Made after the service is opened, so that anything written by the initial load stays out of
  // the log.
  testing::FolderLog log({app_data_dir(), checklists()});
  ASSERT_EQ(true, send_changes(api, state_of(api), nullptr, STEPS[0].edits)["ok"]);
  // The settings are written both before and after the checklist. Comparing the whole list fails
  // on a missing or extra write as well as on a swapped one.
  EXPECT_EQ(
      (std::vector<std::string>{"write settings.json", "write Plan.tkwl", "write settings.json"}),
      log.take());
}

TEST_F(SaveChangesTest, RefusesChangesFromAnotherTreeAndWritesNothing) {
  ChecklistApi& api = opened(at("C/Plan.tkwl"));
  const Json state = state_of(api);
  const std::string before = testing::read_text(at("C/Plan.tkwl"));
  testing::FolderLog log({app_data_dir(), checklists()});
  const Json stale = {{"ok", false}, {"reason", "stale"}};
  struct Case {
    const char* name;
    Json base;
    const char* edits;
  };
  // Revision 3 is refused for its base, before its edits are applied. The others send a null base,
  // which fits, and are refused for their edits: index 7 lies past the three top-level tasks, 0 to
  // 2. They count on the cases before them having left the held tree and its base alone.
  const Case cases[] = {
      {"a revision the service never gave", 3, STEPS[0].edits},
      {"an edit beyond the tree", nullptr, R"([{"task": [7], "fields": {"text": "x"}}])"},
      {"edits that are no edits", nullptr, R"([{"task": [0]}, 5])"},
      {"no edits at all", nullptr, "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole answer is compared, so a refusal may carry nothing besides these two members, not
    // even a revision.
    EXPECT_EQ(stale, send_changes(api, state, c.base, c.edits));
    EXPECT_EQ(before, testing::read_text(at("C/Plan.tkwl")));
    // Catches a rewrite with the same bytes, which the comparison of texts cannot see. take() also
    // empties the log for the next case.
    EXPECT_EQ(std::vector<std::string>{}, log.take());
  }

  // After a save that sent the whole state, only its own tree is the base:
  // the revision of an earlier save_changes is stale.
  const Json first = send_changes(api, state, nullptr, STEPS[0].edits);
  ASSERT_EQ(true, first["ok"]);
  Json whole_state = state;
  whole_state["tasks"] = *parse_record_text(STEPS[0].tasks);
  // This sends the same tree that the first changes produced, so the refusal below turns on the
  // revision and not on the content: the second step's edits would fit.
  api.save_state(whole_state);
  EXPECT_EQ(stale, send_changes(api, state, first["revision"], STEPS[1].edits));
  EXPECT_EQ(true, send_changes(api, state, nullptr, STEPS[1].edits)["ok"]);
}

TEST_F(SaveChangesTest, APreviewLeavesTheBaseAsItWas) {
  ChecklistApi& api = opened(at("C/Plan.tkwl"));
  const Json state = state_of(api);
  const Json first = send_changes(api, state, nullptr, STEPS[0].edits);
  ASSERT_EQ(true, first["ok"]);
  api.call("load_preview", "[1]");
  // Accepted only if the revision given before the preview still names the held tree.
  EXPECT_EQ(true, send_changes(api, state, first["revision"], STEPS[1].edits)["ok"]);
}

TEST_F(SaveChangesTest, AFailedSaveKeepsTheBaseForTheSameChangesAgain) {
  ChecklistApi& api = opened(at("C/Plan.tkwl"));
  Json state = state_of(api);
  const Json first = send_changes(api, state, nullptr, STEPS[0].edits);
  ASSERT_EQ(true, first["ok"]);

  // A save to a folder that is a file fails and leaves the held tree alone.
  testing::write_text(at("blocker"), "in the way");
  Json blocked = state;
  blocked["documentPath"] = at("blocker/Plan.tkwl").string();
  // The failure has to come out as an exception. A stale answer would mean that the changes were
  // refused before a save was tried.
  EXPECT_THROW(send_changes(api, blocked, first["revision"], STEPS[1].edits), std::exception);

  // The page sends the same changes from the same base again.
  const Json retried = send_changes(api, state, first["revision"], STEPS[1].edits);
  ASSERT_EQ(true, retried["ok"]) << retried.dump();
  ChecklistApi& whole = opened(at("whole/Plan.tkwl"));
  Json whole_state = state_of(whole);
  whole_state["tasks"] = *parse_record_text(STEPS[1].tasks);
  whole.save_state(whole_state);
  // Shows that the paste landed once. Had the failed save left its edits in the held tree, the
  // retry would insert p at index 1 again and c would hold c1, p and p.
  EXPECT_EQ(without_update_time(at("whole/Plan.tkwl")), without_update_time(at("C/Plan.tkwl")));
}

}  // namespace
}  // namespace tickwell
