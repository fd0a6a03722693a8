// The three-way merge of task trees, as a table of base, theirs and ours.
#include "records/checklist_merge.h"

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tickwell {
namespace {

// Trees in a short notation: tasks separated by spaces; each is its id,
// then ="text" when the text is not the id, * when done, %N for progress,
// ^ when collapsed, and (children).
class Notation {
 public:
  // Reads the whole string or throws: tasks() also stops at a `)`, so `a) b` leaves text unread
  // after `a` and the check below refuses it.
  static std::vector<Task> parse(std::string_view text) {
    Notation reader(text);
    std::vector<Task> tasks = reader.tasks();
    if (reader.at_ < text.size()) throw std::invalid_argument(std::string(text));
    return tasks;
  }

  // Writes the marks in the order task() reads them, so the wanted column can be compared as plain
  // text. The creation time is not written and cannot be checked this way. Children go through a
  // fresh call with its own `out`, so no space follows the opening parenthesis.
  static std::string format(const std::vector<Task>& tasks) {
    std::string out;
    for (const Task& task : tasks) {
      if (!out.empty()) out += ' ';
      out += task.id;
      // A text equal to the id is left out, just as task() fills it in from the id. A row that
      // wants `a` therefore also checks that the text is `a`.
      if (task.text != task.id) out += "=\"" + task.text + "\"";
      if (task.done) out += '*';
      if (task.progress != 0) out += '%' + std::to_string(task.progress);
      if (task.collapsed) out += '^';
      if (!task.children.empty()) out += '(' + format(task.children) + ')';
    }
    return out;
  }

 private:
  explicit Notation(std::string_view text) : text_(text) {}

  std::vector<Task> tasks() {
    std::vector<Task> result;
    for (;;) {
      while (at_ < text_.size() && text_[at_] == ' ') ++at_;
      // The `)` is left unread: task() consumes it as the end of its children, while at the top
      // level parse() finds it left over and throws.
      if (at_ == text_.size() || text_[at_] == ')') return result;
      result.push_back(task());
    }
  }

  // The marks are optional but their order is fixed: text, `*`, `%N`, `^`, children. In `a%40*`
  // the star comes too late for `a` and would start another task with an empty id.
  Task task() {
    Task task;
    // std::isalnum is undefined for negative values, which a plain char may hold, hence the cast.
    while (at_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '-')) {
      task.id += text_[at_++];
    }
    task.text = task.id;
    if (next('=')) {
      if (!next('"')) throw std::invalid_argument("text without quotes");
      const std::size_t end = text_.find('"', at_);
      task.text = std::string(text_.substr(at_, end - at_));
      at_ = end + 1;
    }
    task.done = next('*');
    if (next('%')) {
      // Builds the number digit by digit: `%40` gives 4, then 4 * 10 + 0 = 40.
      while (std::isdigit(static_cast<unsigned char>(text_[at_]))) {
        task.progress = task.progress * 10 + (text_[at_++] - '0');
      }
    }
    task.collapsed = next('^');
    if (next('(')) {
      task.children = tasks();
      if (!next(')')) throw std::invalid_argument("unclosed children");
    }
    return task;
  }

  // Moves on only when the character matches, so a missing mark leaves the position as it was for
  // the next check.
  bool next(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// Both times are the same fixed value for every document, so the rows of a table differ only in
// what they spell out.
Document document(std::string_view tasks, std::string name = "List") {
  return Document{std::move(name), 1000, 1000, Notation::parse(tasks)};
}

TEST(MergeDocuments, TaskTrees) {
  struct Case {
    const char* what;
    const char* base;
    const char* theirs;
    const char* ours;
    const char* want;
    // Rows that give no number still check that no text conflict was counted.
    int conflicts = 0;
  };
  // In "reordered by both sides, other tasks" theirs brings c to the front and ours swaps a and b,
  // so both moves show in `c b a`. In "only collapsed by ours" folding b does not count as a
  // change, so their deletion stands. In "the copy's id is not taken" `a-elsewhere` is already
  // used, so the copy becomes `a-elsewhere-2`.
  const Case cases[] = {
      {"nothing changed", "a b(c)", "a b(c)", "a b(c)", "a b(c)"},
      {"theirs only", "a b", "a b c", "a b", "a b c"},
      {"ours only", "a b", "a b", "a x b", "a x b"},
      {"added on both sides", "a b", "a b c", "a x b", "a x b c"},
      {"added at the same place", "a", "a t", "a o", "a o t"},
      {"added first by theirs", "a b", "t a b", "a b o", "t a b o"},
      {"added under a task on both sides", "p(c)", "p(c t)", "p(o c)", "p(o c t)"},
      {"deleted by theirs, ours unchanged there", "a b c", "a c", "a b c d", "a c d"},
      {"deleted by ours, theirs unchanged there", "a b c", "t a b c", "a c", "t a c"},
      {"deleted on both sides", "a b c", "a c", "a c x", "a c x"},
      {"deleted by theirs, edited by ours", "a b c", "a c", "a b=\"Bread\" c", "a b=\"Bread\" c"},
      {"deleted by ours, ticked by theirs", "a b c", "a b* c", "a c", "a b* c"},
      {"deleted by theirs, progress set by ours", "a b", "a", "a b%40", "a b%40"},
      {"deleted by theirs, only collapsed by ours", "a b(c)", "a", "a b^(c) x", "a x"},
      {"deleted by theirs with its subtree, ours added under it", "a b(c d)", "a", "a b(c d n)",
       "a b(n)"},
      {"deleted by ours with its subtree, theirs edited a child", "p(c d) q", "p(c=\"C2\" d) q",
       "q", "p(c=\"C2\") q"},
      {"deleted by ours, theirs added deep under it", "p(c(d))", "p(c(d(n)))", "", "p(c(d(n)))"},
      {"deleted by ours, theirs moved a child out first", "p(x) q", "p q(x)", "q", "q(x)"},
      {"deleted by theirs, ours moved it elsewhere", "p(x) q", "q", "p q(x)", "q(x)"},
      {"moved by theirs, edited by ours", "a b c", "c a b", "a b c=\"Cheese\"", "c=\"Cheese\" a b"},
      {"moved to another parent by theirs, edited by ours", "p(x) q", "p q(x)", "p(x=\"X2\") q",
       "p q(x=\"X2\")"},
      {"moved by ours, edited by theirs", "p(x) q", "p(x=\"X2\") q", "p q(x)", "p q(x=\"X2\")"},
      {"moved by both sides: ours wins", "p(x) q r", "p q r(x)", "p q(x) r", "p q(x) r"},
      {"reordered by theirs, added by ours", "a b c d", "d a b c", "a b c d e", "d a b c e"},
      {"reordered by both sides, other tasks", "a b c", "c a b", "b a c", "c b a"},
      {"reordered by both sides, the same task: ours wins", "a b c", "c a b", "a c b", "a c b"},
      {"moves that would make a cycle follow ours", "a b", "a(b)", "b(a)", "b(a)"},
      {"same text edited twice", "a=\"Milk\"", "a=\"Soy milk\"", "a=\"Oat milk\"",
       "a=\"Oat milk\" a-elsewhere=\"(from elsewhere) Soy milk\"", 1},
      {"same text edited twice, the copy keeps their fields, not the children", "a=\"Milk\"(c)",
       "a=\"Soy milk\"*%30(c)", "a=\"Oat milk\"(c)",
       "a=\"Oat milk\"*%30(c) a-elsewhere=\"(from elsewhere) Soy milk\"*%30", 1},
      {"the copy's id is not taken", "a=\"x\" a-elsewhere", "a=\"y\" a-elsewhere",
       "a=\"z\" a-elsewhere", "a=\"z\" a-elsewhere-2=\"(from elsewhere) y\" a-elsewhere", 1},
      {"same text, same edit on both sides", "a=\"Milk\"", "a=\"Oat milk\"", "a=\"Oat milk\" b",
       "a=\"Oat milk\" b"},
      {"added on both sides with the same id and other texts", "", "a=\"x\"", "a=\"y\"",
       "a=\"y\" a-elsewhere=\"(from elsewhere) x\"", 1},
      {"other fields: each side's change", "a b", "a=\"Apple\" b%50", "a* b", "a=\"Apple\"* b%50"},
      {"other fields: both changed, ours wins", "a%10", "a%30", "a%20 b", "a%20 b"},
      {"collapsed without children is dropped", "p(c)", "p", "p^(c) x", "p x"},
      {"deep trees", "a(b(c(d)))", "a(b(c(d=\"D2\")))", "a(b(c(d e)))", "a(b(c(d=\"D2\" e)))"},
      {"repeated ids match by order", "a=\"1\" a=\"2\"", "a=\"1y\" a=\"2\"", "a=\"1\" a=\"2x\"",
       "a=\"1y\" a=\"2x\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MergeResult result =
        merge_documents(document(c.base), document(c.theirs), document(c.ours));
    EXPECT_EQ(c.want, Notation::format(result.document.tasks));
    EXPECT_EQ(c.conflicts, result.text_conflicts);
  }
}

TEST(MergeDocuments, NameAndTimes) {
  struct Case {
    const char* base;
    const char* theirs;
    const char* ours;
    const char* want;
  };
  const Case cases[] = {
      {"Trip", "Trip", "Holiday", "Holiday"},
      {"Trip", "Journey", "Trip", "Journey"},
      {"Trip", "Journey", "Holiday", "Holiday"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    // Ours also replaces the task a with b, so the name is merged beside a change in the tasks.
    const MergeResult result =
        merge_documents(document("a", c.base), document("a", c.theirs), document("b", c.ours));
    EXPECT_EQ(c.want, result.document.name);
  }

  // Only theirs changes the creation time, from 1000 to 500, so 500 is kept. Both sides change the
  // update time, where the field rule would give our 7000; the later one, 9000, is wanted instead.
  Document base = document("a");
  Document theirs = base;
  theirs.created_at = 500;
  theirs.updated_at = 9000;
  Document ours = base;
  ours.updated_at = 7000;
  const Document merged = merge_documents(base, theirs, ours).document;
  EXPECT_EQ(500, merged.created_at);
  EXPECT_EQ(9000, merged.updated_at);
}

// Neither side's work goes missing in a big tree: every task of either side
// that the other did not delete is in the result, once.
TEST(MergeDocuments, BigTreeKeepsEveryTaskOnce) {
  std::string base_text;
  for (int i = 0; i < 200; ++i) {
    // The space after the last task is harmless, as tasks() skips spaces before it looks for the
    // end.
    base_text += "t" + std::to_string(i) + "(c" + std::to_string(i) + ") ";
  }
  const Document base = document(base_text);
  Document theirs = base;
  theirs.tasks[10].children.push_back(Task{"new1", "new1", false, 0, 0, false, {}});
  std::swap(theirs.tasks[3], theirs.tasks[150]);
  Document ours = base;
  // Every task after t20 moves up one place, so index 99 in the next line is t100, not t99.
  ours.tasks.erase(ours.tasks.begin() + 20);
  ours.tasks[99].text = "edited";

  const Document merged = merge_documents(base, theirs, ours).document;
  // 200 tasks less the deleted t20. Their swap put t150 at index 3, before the gap, where it
  // stays, and t3 at index 150, which the gap turns into 149. The edited t100 is at 99 for the
  // same reason, and t10 lies before the gap, with new1 following its own child c10.
  ASSERT_EQ(199u, merged.tasks.size());
  EXPECT_EQ("t150", merged.tasks[3].id);
  EXPECT_EQ("t3", merged.tasks[149].id);
  EXPECT_EQ("new1", merged.tasks[10].children.at(1).id);
  EXPECT_EQ("edited", merged.tasks[99].text);
}

}  // namespace
}  // namespace tickwell
