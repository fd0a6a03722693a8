// The change summary between two task trees, as a table of trees in JSON.
#include "records/checklist_changes.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "records/record_file.h"

namespace tickwell {
namespace {

// A task tree from JSON text in which a task may be given as its id alone
// ("a" for {"id": "a", "text": "a"}).
std::vector<Task> tree(const std::string& text) {
  std::optional<Json> value = parse_record_text(text);
  // Throwing with the text makes a mistyped row fail visibly instead of comparing as an empty
  // tree.
  if (!value) throw std::invalid_argument(text);
  // A lambda cannot call itself by name, so it receives itself as `self` to reach the children.
  auto expand = [](auto& self, Json& list) -> void {
    for (Json& task : list) {
      // This has to come first: the lines below index the task by key, which works on an object
      // but throws on a string.
      if (task.is_string()) task = Json{{"id", task}, {"text", task}};
      if (!task.contains("text")) task["text"] = task["id"];
      if (task.contains("children")) self(self, task["children"]);
    }
  };
  expand(expand, *value);
  // Fields a row leaves out get the same defaults in both trees, so only what the row spells out
  // can differ.
  return sanitize_tasks(&*value);
}

TEST(ChecklistChanges, CountsTasksAddedRemovedAndChangedById) {
  struct Case {
    const char* what;
    const char* before;
    const char* after;
    ChecklistChanges want;
  };
  // The wanted counts are in the order added, removed, changed, rearranged. In the row that moves
  // "b", its parent key goes from the top level to "a", which counts as one change. In the row
  // with empty ids, the tasks pair up as first, second and third: the second differs in text and
  // the third has no partner, giving one added and one changed.
  const Case cases[] = {
      {"nothing", R"(["a","b"])", R"(["a","b"])", {}},
      {"both empty", "[]", "[]", {}},
      {"added at the top and below",
       R"(["a"])",
       R"(["a","b",{"id":"c","children":["d"]}])",
       {3, 0, 0, false}},
      {"a branch removed counts each task",
       R"(["a",{"id":"b","children":["c","d"]}])",
       R"(["a"])",
       {0, 3, 0, false}},
      {"text, done, progress changed",
       R"(["a","b","c","d"])",
       R"([{"id":"a","text":"A"},{"id":"b","done":true},{"id":"c","progress":40},"d"])",
       {0, 0, 3, false}},
      {"moved under another task",
       R"(["a","b"])",
       R"([{"id":"a","children":["b"]}])",
       {0, 0, 1, false}},
      {"parent's own change is the parent's only",
       R"([{"id":"a","children":["b"]}])",
       R"([{"id":"a","text":"A","children":["b"]}])",
       {0, 0, 1, false}},
      {"reordered among siblings", R"(["a","b","c"])", R"(["c","a","b"])", {0, 0, 0, true}},
      {"folded",
       R"([{"id":"a","children":["b"]}])",
       R"([{"id":"a","collapsed":true,"children":["b"]}])",
       {0, 0, 0, true}},
      {"new id with the old text is a removal and an addition",
       R"(["a"])",
       R"([{"id":"z","text":"a"}])",
       {1, 1, 0, false}},
      {"empty ids pair up in order",
       R"([{"id":"","text":"x"},{"id":"","text":"y"}])",
       R"([{"id":"","text":"x"},{"id":"","text":"Y"},{"id":"","text":"new"}])",
       {1, 0, 1, false}},
      {"a repeated id removed at the end",
       R"([{"id":"r","text":"1"},{"id":"r","text":"2"}])",
       R"([{"id":"r","text":"1"}])",
       {0, 1, 0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChecklistChanges got = checklist_changes(tree(c.before), tree(c.after));
    // The members are compared one by one so that a failure names the count that is off.
    EXPECT_EQ(c.want.added, got.added);
    EXPECT_EQ(c.want.removed, got.removed);
    EXPECT_EQ(c.want.changed, got.changed);
    EXPECT_EQ(c.want.rearranged, got.rearranged);
  }
}

}  // namespace
}  // namespace tickwell
