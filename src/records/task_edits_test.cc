// The page's task edits: read from their text, applied to a tree, and the
// result sanitised as the whole tree would be.
#include "records/task_edits.h"

#include <gtest/gtest.h>

#include "records/records_test_support.h"

namespace tickwell {
namespace {

// Runs each task through sanitize_task, so a wanted tree written in short form gets the same
// defaults as the tree under test. The text must be a valid JSON list.
std::vector<Task> tasks_of(const char* json) {
  const std::optional<Json> list = parse_record_text(json);
  std::vector<Task> tasks;
  for (const Json& task : *list) tasks.push_back(sanitize_task(task));
  return tasks;
}

// finish is called for refused edits as well: read_task_edits reads its value to the end even when
// it returns nullopt, so the reader must be in the right place for it.
std::optional<std::vector<TaskEdit>> edits_of(const char* json) {
  detail::JsonReader reader(json);
  std::optional<std::vector<TaskEdit>> edits = read_task_edits(reader);
  reader.finish();
  return edits;
}

// Two top-level tasks: "a", collapsed with one child, and "b" without children. Cases whose edits
// change nothing in the end want this same text.
constexpr char TREE[] =
    R"([{"id": "a", "text": "A", "collapsed": true, "children": [{"id": "a1", "text": "A1"}]},
        {"id": "b", "text": "B"}])";

TEST(ApplyTaskEdits, GivesTheSanitisedTreeOfThePage) {
  struct Case {
    const char* name;
    const char* edits;
    const char* want;  // the whole tree as the page would send it; nullptr: refused
  };
  // Later edits see the tree as earlier ones left it: once "n" is inserted at 1, the path [1, 0]
  // leads to its child and no longer to "b". Collapsed is settled only after the last edit, so it
  // survives on "b" if children follow. A start equal to the list's size appends, as in the move.
  // Removing 2 from start 1 is refused, as only one of the two tasks lies there.
  const Case cases[] = {
      {"a text deep down", R"([{"task": [0, 0], "fields": {"text": "A1 again"}}])",
       R"([{"id": "a", "text": "A", "collapsed": true,
            "children": [{"id": "a1", "text": "A1 again"}]}, {"id": "b", "text": "B"}])"},
      {"fields read as the sanitiser reads them",
       R"([{"task": [1], "fields": {"id": 7, "done": "false", "progress": 150, "created_at": -5,
                                     "children": [{"text": "not a field"}], "other": 1}}])",
       R"([{"id": "a", "text": "A", "collapsed": true, "children": [{"id": "a1", "text": "A1"}]},
           {"id": "7", "text": "B", "done": true, "progress": 100}])"},
      {"new tasks at the top, then one of them edited",
       R"([{"list": [], "start": 1, "remove": 0,
            "insert": [{"id": "n", "text": "N", "collapsed": true, "children": [{"id": "n1"}]}]},
           {"task": [1, 0], "fields": {"text": "N1"}}])",
       R"([{"id": "a", "text": "A", "collapsed": true, "children": [{"id": "a1", "text": "A1"}]},
           {"id": "n", "text": "N", "collapsed": true, "children": [{"id": "n1", "text": "N1"}]},
           {"id": "b", "text": "B"}])"},
      {"a move out of a parent leaves it without children, so not collapsed",
       R"([{"list": [0], "start": 0, "remove": 1, "insert": []},
           {"list": [], "start": 2, "remove": 0, "insert": [{"id": "a1", "text": "A1"}]}])",
       R"([{"id": "a", "text": "A"}, {"id": "b", "text": "B"}, {"id": "a1", "text": "A1"}])"},
      {"collapsed set before the children come stays",
       R"([{"task": [1], "fields": {"collapsed": true}},
           {"list": [1], "start": 0, "remove": 0, "insert": [{"id": "b1"}]}])",
       R"([{"id": "a", "text": "A", "collapsed": true, "children": [{"id": "a1", "text": "A1"}]},
           {"id": "b", "text": "B", "collapsed": true, "children": [{"id": "b1"}]}])"},
      {"collapsed on a task without children is dropped",
       R"([{"task": [1], "fields": {"collapsed": true}}])", TREE},
      {"no edits", "[]", TREE},
      {"a path beyond the tree", R"([{"task": [0, 1], "fields": {"text": "x"}}])", nullptr},
      {"a path through a missing task", R"([{"list": [5, 0], "start": 0, "remove": 0,
                                             "insert": []}])",
       nullptr},
      {"the tree itself is no task", R"([{"task": [], "fields": {"text": "x"}}])", nullptr},
      {"a range beyond the list", R"([{"list": [], "start": 1, "remove": 2, "insert": []}])",
       nullptr},
      {"a start beyond the list", R"([{"list": [], "start": 3, "remove": 0, "insert": []}])",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, since edits change the tree in place.
    std::vector<Task> tasks = tasks_of(TREE);
    const std::optional<std::vector<TaskEdit>> edits = edits_of(c.edits);
    // The refused cases are well formed too; it is apply_task_edits that must turn them down,
    // because they do not fit the tree.
    ASSERT_TRUE(edits.has_value());
    const bool applied = apply_task_edits(tasks, *edits);
    EXPECT_EQ(c.want != nullptr, applied);
    // After a refusal the tree is not compared, as it may be part-way changed.
    if (c.want != nullptr && applied) {
      EXPECT_EQ(tasks_of(c.want), tasks);
    }
  }
}

TEST(ReadTaskEdits, RefusesWhatIsNoEdit) {
  // In order: no array around the edit, an element that is no object, neither a task nor a list,
  // both at once, then paths, fields and counts of the wrong kind. Indices must be whole numbers
  // from 0 up, so -1, 0.5 and "1" all fail. A single bad edit refuses the whole array.
  const char* texts[] = {
      R"({"task": [0]})",
      R"([3])",
      R"([{"fields": {"text": "no path"}}])",
      R"([{"task": [0], "list": [], "fields": {}}])",
      R"([{"task": [-1], "fields": {}}])",
      R"([{"task": [0.5], "fields": {}}])",
      R"([{"task": "0", "fields": {}}])",
      R"([{"task": [0], "fields": "text"}])",
      R"([{"list": [], "start": -1, "remove": 0, "insert": []}])",
      R"([{"list": [], "start": 0, "remove": "1", "insert": []}])",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(edits_of(text).has_value());
  }
}

TEST(ApplyTaskEdits, CutsInsertedTasksAtTheDepthLimit) {
  // A chain of 495 tasks put under a task at depth 10 would reach depth 505;
  // what lies below MAX_TASK_DEPTH is dropped, as the sanitiser drops it.
  constexpr int HELD = 10, INSERTED = 495;
  std::vector<Task> tasks(1);
  std::vector<std::size_t> owner;
  Task* deepest = &tasks[0];
  // Nine rounds add nine children below the top task, so deepest ends at depth 10. The pointer
  // stays valid because no list grows again after it has been stepped into.
  for (int depth = 1; depth < HELD; ++depth, deepest = &deepest->children[0]) {
    deepest->children.emplace_back();
    owner.push_back(0);
  }
  // The loop gave nine indices; the tenth makes the path lead to the task at depth 10 itself, not
  // to its parent.
  owner.push_back(0);
  std::string chain;
  // Each opening is one task whose only child is the next, and the innermost has an empty list,
  // which makes 495 levels.
  for (int i = 0; i < INSERTED; ++i) chain += R"({"children": [)";
  for (int i = 0; i < INSERTED; ++i) chain += "]}";
  std::string path;
  for (std::size_t i = 0; i < owner.size(); ++i) path += i ? ",0" : "0";
  const std::string text =
      R"([{"list": [)" + path + R"(], "start": 0, "remove": 0, "insert": [)" + chain + "]}]";
  // The path has ten indices, so the first inserted task lies at depth 11 and the last would lie
  // at 10 + 495 = 505.
  ASSERT_TRUE(apply_task_edits(tasks, *edits_of(text.c_str())));
  int depth = 1;
  // Follows the first child down, counting the top task as depth 1. The exact match shows that the
  // cut neither leaves a level too many nor takes one too many.
  for (const Task* task = &tasks[0]; !task->children.empty(); task = &task->children[0]) ++depth;
  EXPECT_EQ(MAX_TASK_DEPTH, depth);
}

}  // namespace
}  // namespace tickwell
