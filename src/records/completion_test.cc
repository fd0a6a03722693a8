// The completion rule and ticking by it.
#include "records/completion.h"

#include <gtest/gtest.h>

namespace tickwell {
namespace {

// Checks the completion rule on small task trees, then ticking and unticking within them. Trees
// are built by this helper and compared as one-line outlines of id, tick and progress, so a single
// string shows the effect on the target, its branch and its parents. The day is passed in as a
// fixed value, which keeps the repeating case independent of the clock.
Task t(std::string id, bool done, int progress, std::vector<Task> children = {},
       std::string text = "") {
  Task task;
  task.id = std::move(id);
  // Reads task.id because the parameter id has already been moved from.
  task.text = text.empty() ? task.id : std::move(text);
  task.done = done;
  task.progress = progress;
  task.children = std::move(children);
  return task;
}

// "a x100 (b x100, c -0)": each task's id, ticked (x) or not (-), progress.
std::string outline(const std::vector<Task>& tasks) {
  std::string out;
  for (const Task& task : tasks) {
    if (!out.empty()) out += ", ";
    out += task.id + (task.done ? " x" : " -") + std::to_string(task.progress);
    if (!task.children.empty()) out += " (" + outline(task.children) + ")";
  }
  return out;
}

const Day FRIDAY{std::chrono::year(2026), std::chrono::December, std::chrono::day(18)};

TEST(Completion, ATaskWithSubtasksIsDoneExactlyWhenAllOfThemAre) {
  EXPECT_TRUE(is_done(t("leaf", true, 0)));
  EXPECT_TRUE(is_done(t("leaf at 100", false, 100)));
  EXPECT_FALSE(is_done(t("leaf", false, 90)));
  // Its own stored tick and progress do not count.
  EXPECT_FALSE(is_done(t("p", true, 100, {t("a", true, 100), t("b", false, 0)})));
  // One subtask counts by its tick and the other by its 100 %, so the parent is done despite its
  // own 10 %.
  EXPECT_TRUE(is_done(t("p", false, 10, {t("a", true, 100), t("b", false, 100)})));
  // The open leaf c decides for q and, through q, for p; the stored ticks in between are ignored.
  EXPECT_FALSE(is_done(t("p", true, 100, {t("q", true, 100, {t("c", false, 0)})})));
}

TEST(Completion, TickingFollowsTheRuleDownAndUp) {
  struct Case {
    const char* name;
    std::vector<Task> tasks;
    const char* id;
    bool done;
    std::string want;
  };
  // Progress falls to 0 only inside the branch being unticked. Unticking a under p and g gives "g
  // -100 (p -100 (a -0, b x100))": the ancestors lose their tick but keep 100, which does no harm
  // because a task with subtasks is judged by them alone.
  const Case cases[] = {
      {"ticking a parent ticks its branch",
       {t("p", false, 0, {t("a", false, 30), t("b", false, 0, {t("c", false, 0)})})},
       "p",
       true,
       "p x0 (a x30, b x0 (c x0))"},
      {"unticking a parent unticks its branch",
       {t("p", true, 100, {t("a", true, 100), t("b", true, 100)})},
       "p",
       false,
       "p -0 (a -0, b -0)"},
      {"unticking keeps progress short of 100",
       {t("p", true, 40, {t("a", true, 60)})},
       "p",
       false,
       "p -40 (a -60)"},
      {"ticking the last open subtask ticks its parents",
       {t("g", false, 0, {t("p", false, 90, {t("a", true, 100), t("b", false, 0)})})},
       "b",
       true,
       "g x0 (p x90 (a x100, b x0))"},
      {"ticking one of two open subtasks leaves the parent open",
       {t("p", false, 0, {t("a", false, 0), t("b", false, 0)})},
       "a",
       true,
       "p -0 (a x0, b -0)"},
      {"unticking a subtask unticks its ancestors",
       {t("g", true, 100, {t("p", true, 100, {t("a", true, 100), t("b", true, 100)})})},
       "a",
       false,
       "g -100 (p -100 (a -0, b x100))"},
      {"a parent's own progress stays",
       {t("p", false, 40, {t("a", false, 0), t("b", false, 0)})},
       "a",
       true,
       "p -40 (a x0, b -0)"},
      {"an unknown id changes nothing", {t("a", false, 0)}, "zz", true, "a -0"},
  };
  // Taken by value, since the call edits the tasks and the table is const.
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    const TickOutcome outcome = set_task_done(c.tasks, c.id, c.done, FRIDAY);
    // The id "zz" is in none of the trees, so it alone must come back as not found.
    EXPECT_EQ(std::string(c.id) != "zz", outcome.found);
    EXPECT_FALSE(outcome.repeated);
    EXPECT_EQ(c.want, outline(c.tasks));
  }
}

TEST(Completion, ARepeatingTaskTickedMovesOnAndStaysOpen) {
  std::vector<Task> tasks = {
      t("p", false, 0,
        {t("r", false, 50, {t("s", true, 100)}, "Water plants due:2026-12-10 rec:1w"),
         t("o", true, 100)})};
  const TickOutcome outcome = set_task_done(tasks, "r", true, FRIDAY);
  EXPECT_TRUE(outcome.found);
  // The week counts from the day of the tick, not from the old due date: 18 December plus 7 days
  // is the 25th, where the 10th plus 7 would be the 17th, already past.
  EXPECT_EQ("Water plants due:2026-12-25 rec:1w", outcome.repeated.value_or(""));
  EXPECT_EQ("Water plants due:2026-12-25 rec:1w", tasks[0].children[0].text);
  // The tick turns into an untick of the branch, so s drops from 100 to 0 while r keeps its 50.
  // With r open, p stays open although o is done.
  EXPECT_EQ("p -0 (r -50 (s -0), o x100)", outline(tasks));
  // Unticking it is a plain untick.
  EXPECT_FALSE(set_task_done(tasks, "r", false, FRIDAY).repeated);
}

}  // namespace
}  // namespace tickwell
