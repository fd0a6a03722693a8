// The preview of a checklist: the tasks of its first rows, and the page
// operation that gives them.
#include "service/load_preview.h"

#include <gtest/gtest.h>

#include <string>

#include "records/client_state.h"
#include "service/checklist_api.h"
#include "service/service_test_support.h"

namespace tickwell {
namespace {

// A task list written as text: "a(b c) +d(e)" is a with subtasks b and c,
// then d folded with subtask e.
std::vector<Task> tasks_of(const std::string& text, std::size_t& at) {
  std::vector<Task> tasks;
  while (at < text.size() && text[at] != ')') {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    Task task;
    if (text[at] == '+') {
      task.collapsed = true;
      ++at;
    }
    while (at < text.size() && std::string(" ()").find(text[at]) == std::string::npos) {
      task.text += text[at++];
    }
    task.id = "id-" + task.text;
    task.progress = static_cast<int>(task.text.size());
    task.done = task.text.size() % 2 == 0;
    task.created_at = 7;
    if (at < text.size() && text[at] == '(') {
      task.children = tasks_of(text, ++at);
      ++at;
    }
    tasks.push_back(task);
  }
  return tasks;
}

std::vector<Task> tasks_of(const std::string& text) {
  std::size_t at = 0;
  return tasks_of(text, at);
}

std::string text_of(const std::vector<Task>& tasks) {
  std::string text;
  for (const Task& task : tasks) {
    if (!text.empty()) text += ' ';
    text += (task.collapsed ? "+" : "") + task.text;
    if (!task.children.empty()) text += "(" + text_of(task.children) + ")";
  }
  return text;
}

TEST(PreviewTasks, TakesTheTasksOfTheFirstRows) {
  struct Case {
    const char* tree;
    std::size_t rows;
    const char* want;
  };
  const Case cases[] = {
      {"a b c d", 3, "a b c"},
      {"a b", 0, ""},
      {"a b", 5, "a b"},
      {"", 5, ""},
      {"a(b(c d) e) f", 3, "a(b(c))"},
      {"a(b(c d) e) f", 5, "a(b(c d) e)"},
      // A task whose subtasks fall outside keeps the first, which is not
      // counted as a row: the page shows it as a task with subtasks.
      {"a(b(c(x y) d))", 3, "a(b(c(x)))"},
      {"a(b c)", 1, "a(b)"},
      // A folded task's subtasks show no rows: it keeps its first alone.
      {"+a(b c) d", 2, "+a(b) d"},
      {"+a(b(z) c) d(e)", 1, "+a(b)"},
      {"a(+b(x) c) d", 3, "a(+b(x) c)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tree) + " / " + std::to_string(c.rows));
    EXPECT_EQ(c.want, text_of(preview_tasks(tasks_of(c.tree), c.rows)));
  }
  // Every field of a task shown comes along.
  const std::vector<Task> open = tasks_of("ab(c de(f)) g");
  EXPECT_EQ(open, preview_tasks(open, PREVIEW_ROWS));
}

TEST(PreviewTasks, CutsAHugeTextWhereACharacterBegins) {
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  const struct {
    std::string text;
    std::string want;
  } cases[] = {
      {std::string(PREVIEW_TEXT_BYTES, 'a'), std::string(PREVIEW_TEXT_BYTES, 'a')},
      {std::string(PREVIEW_TEXT_BYTES + 5, 'a'), std::string(PREVIEW_TEXT_BYTES, 'a')},
      // The euro sign would cross the limit by one byte: it goes whole.
      {std::string(PREVIEW_TEXT_BYTES - 2, 'a') + euro + "b",
       std::string(PREVIEW_TEXT_BYTES - 2, 'a')},
      {std::string(PREVIEW_TEXT_BYTES - 3, 'a') + euro + "b",
       std::string(PREVIEW_TEXT_BYTES - 3, 'a') + euro},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size());
    Task task;
    task.text = c.text;
    Task child;
    child.text = c.text;
    task.children.push_back(child);
    const std::vector<Task> preview = preview_tasks({task}, 1);
    ASSERT_EQ(1u, preview.size());
    EXPECT_TRUE(c.want == preview[0].text);
    EXPECT_TRUE(c.want == preview[0].children.at(0).text);
  }
}

using PreviewCallTest = testing::ServiceTest;

TEST_F(PreviewCallTest, GivesTheLoadedStateWithTheFirstRowsOnly) {
  store_migrated_settings();
  std::vector<std::string> texts;
  for (int i = 0; i < 1200; ++i) texts.push_back("t" + std::to_string(i));
  testing::write_checklist(at("C/Long.tkwl"), texts);
  ChecklistApi api(settings_path(), at("C/Long.tkwl"), false, env);
  const ClientState whole = api.load_state();
  struct Case {
    const char* arguments;
    std::size_t rows;
  };
  const Case cases[] = {
      {"[3]", 3},   {"[]", PREVIEW_ROWS}, {"[\"3\"]", PREVIEW_ROWS},    {"[-1]", PREVIEW_ROWS},
      {"[2.9]", 2}, {"[0]", 0},           {"[5000]", MAX_PREVIEW_ROWS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Json preview = *parse_record_text(api.call("load_preview", c.arguments));
    Json want = client_state_to_json(whole);
    want["tasks"] = Json::array();
    for (std::size_t i = 0; i < c.rows; ++i) want["tasks"].push_back(task_to_json(whole.tasks[i]));
    EXPECT_EQ(want, preview);
  }
  EXPECT_EQ(whole, api.load_state()) << "the held state keeps all its tasks";
}

}  // namespace
}  // namespace tickwell
