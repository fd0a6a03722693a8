// Reminders: what is told when, on a clock of the test's own.
#include "service/reminders.h"

#include <gtest/gtest.h>

#include "service/service_test_support.h"

namespace tickwell {
namespace {

// Days and times as UTC: the clock of these tests.
std::int64_t utc_ms(Day day, std::chrono::minutes time) {
  // sys_days takes the day as UTC midnight, so the results do not depend on the time zone of the
  // machine.
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             (std::chrono::sys_days(day) + time).time_since_epoch())
      .count();
}

// Sends the due text through timed_reminders itself, so the tests can write moments as text. A
// text without a time fails the expectation and gives 0 instead of reading an empty vector.
std::int64_t at(const char* due) {
  std::vector<Reminder> one =
      timed_reminders({DatedTask{"/c/A.tkwl", "A", "x", "x", due, {}}}, utc_ms);
  EXPECT_EQ(1u, one.size()) << due;
  return one.empty() ? 0 : one[0].at_ms;
}

// The notice test relies on the checklist name "Work" and on texts of the form "Task " plus the
// id.
DatedTask dated(const char* id, const char* due) {
  return DatedTask{"/c/Work.tkwl", "Work", id, std::string("Task ") + id, due, {}};
}

std::vector<std::string> ids(const std::vector<Reminder>& reminders) {
  std::vector<std::string> out;
  for (const Reminder& r : reminders) out.push_back(r.task.id);
  return out;
}

TEST(Reminders, OnlyDueTextsWithATimeRemind) {
  const std::vector<Reminder> reminders = timed_reminders(
      {dated("a", "2026-12-18"), dated("b", "2026-12-18T09:30"), dated("c", "2026-12-19T00:00")},
      utc_ms);
  // Midnight written out as T00:00 counts as a time; a day alone does not.
  EXPECT_EQ((std::vector<std::string>{"b", "c"}), ids(reminders));
  // 9 hours 30 minutes are 570 minutes, or 34,200,000 ms after midnight.
  EXPECT_EQ(at("2026-12-18T00:00") + (9 * 60 + 30) * 60'000, reminders[0].at_ms);
}

TEST(Reminders, StepsOnAFakeClock) {
  const std::vector<Reminder> all =
      timed_reminders({dated("early", "2026-12-17T08:00"), dated("nine", "2026-12-18T09:00"),
                       dated("ten", "2026-12-18T10:00"), dated("old", "2026-12-01T08:00")},
                      utc_ms);
  struct Case {
    const char* what;
    const char* now;
    bool at_start;
    std::vector<std::string> now_ids, missed_ids;
  };
  // One run after another, the memory carried along: closed since the 17th
  // at noon, started at 09:30 on the 18th, checks at 09:59, 10:00, 10:01,
  // then a restart.
  ReminderMemory memory;
  // "nine" falls after this check and can be missed; "old", from the 1st, lies before it and is
  // let go without a word.
  memory.checked_at = at("2026-12-17T12:00");
  memory.told = {all[0].key};  // "early" was told in that run
  // The order matters, as each case starts from the memory the one before left. At 10:00 "ten" is
  // due exactly now and later than the check at 09:59, so it is told; at 10:01 its key is
  // remembered and its time is no longer after the last check.
  const Case cases[] = {
      {"start: what came due while closed, as missed", "2026-12-18T09:30", true, {}, {"nine"}},
      {"nothing new", "2026-12-18T09:59", false, {}, {}},
      {"ten o'clock comes", "2026-12-18T10:00", false, {"ten"}, {}},
      {"told once", "2026-12-18T10:01", false, {}, {}},
      {"a restart tells nothing again", "2026-12-18T11:00", true, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReminderStep step = step_reminders(all, memory, at(c.now), c.at_start);
    EXPECT_EQ(c.now_ids, ids(step.now));
    EXPECT_EQ(c.missed_ids, ids(step.missed));
    // The times in the table only go forward, so the remembered check moves to each of them.
    EXPECT_EQ(at(c.now), memory.checked_at);
  }
}

TEST(Reminders, FirstStartLooksBackADayAndTimesTypedInThePastStaySilent) {
  const std::vector<Reminder> all = timed_reminders(
      {dated("yesterday", "2026-12-17T18:00"), dated("last week", "2026-12-10T18:00")}, utc_ms);
  ReminderMemory memory;
  // With no check remembered, the window opens at 09:00 on the 17th: 18:00 that day is inside it,
  // the 10th is not.
  EXPECT_EQ((std::vector<std::string>{"yesterday"}),
            ids(step_reminders(all, memory, at("2026-12-18T09:00"), true).missed));

  // A task given a time already past while running is not told.
  const std::vector<Reminder> typed = timed_reminders({dated("typed", "2026-12-18T08:00")}, utc_ms);
  // The step above left the last check at 09:00, so 08:00 is too early to be told although its key
  // is new.
  const ReminderStep step = step_reminders(typed, memory, at("2026-12-18T09:05"), false);
  EXPECT_TRUE(step.now.empty());
}

TEST(Reminders, ARepeatingTaskMovedToItsNextTimeIsToldAgain) {
  ReminderMemory memory;
  // One minute before the task is due, so that 09:00 lies after the last check.
  memory.checked_at = at("2026-12-18T08:59");
  auto call = timed_reminders({dated("call", "2026-12-18T09:00")}, utc_ms);
  EXPECT_EQ(1u, step_reminders(call, memory, at("2026-12-18T09:00"), false).now.size());
  // Ticked: it moves to the next day at the same time.
  call = timed_reminders({dated("call", "2026-12-19T09:00")}, utc_ms);
  // The new time is still ahead, so nothing is told, and the key of the 18th is forgotten because
  // the list no longer has it.
  EXPECT_TRUE(step_reminders(call, memory, at("2026-12-18T12:00"), false).now.empty());
  // The 19th at 09:00 comes after the check at 12:00 the day before and has its own key, so it is
  // told.
  EXPECT_EQ(1u, step_reminders(call, memory, at("2026-12-19T09:00"), false).now.size());
}

TEST(Reminders, NoticesSayWhatAndGatherTheMissed) {
  ReminderStep step;
  step.now = timed_reminders({dated("a", "2026-12-18T09:30")}, utc_ms);
  step.now[0].task.text = "Task a  due:2026-12-18T09:30 rec:1d #work";  // said without its days
  // Filled by hand without step_reminders, so the missed ones stay in the order pushed. Seven are
  // two more than the notice lists.
  for (int i = 0; i < 7; ++i) {
    step.missed.push_back(
        timed_reminders({dated(std::to_string(i).c_str(), "2026-12-18T08:00")}, utc_ms)[0]);
  }
  const std::vector<ReminderNotice> notices = reminder_notices(step);
  ASSERT_EQ(2u, notices.size());
  EXPECT_EQ("Task a #work", notices[0].title);
  EXPECT_EQ("Work · 09:30", notices[0].body);
  EXPECT_EQ("a", notices[0].id);
  EXPECT_EQ("7 missed reminders", notices[1].title);
  EXPECT_EQ("Task 0\nTask 1\nTask 2\nTask 3\nTask 4\nand 2 more", notices[1].body);
  // The notice for the missed ones opens the first in the list.
  EXPECT_EQ("0", notices[1].id);
}

TEST(Reminders, MemoryOutlivesTheRunAndAnUnreadableFileForgets) {
  const testing::TempDir dir;
  const std::filesystem::path path = dir.path() / "reminders.json";
  // No file has been written yet, so the memory has its defaults.
  EXPECT_EQ(0, read_reminder_memory(path).checked_at);
  ReminderMemory memory;
  memory.checked_at = 1234;
  // The key holds line breaks, as real keys do, and must come back from the JSON unchanged.
  memory.told = {"/c/A.tkwl\nx\n2026-12-18T09:30"};
  write_reminder_memory(path, memory);
  const ReminderMemory back = read_reminder_memory(path);
  EXPECT_EQ(1234, back.checked_at);
  EXPECT_EQ(memory.told, back.told);
  testing::write_text(path, "{not json");
  // Text that does not parse gives an empty memory and no exception.
  EXPECT_TRUE(read_reminder_memory(path).told.empty());
}

}  // namespace
}  // namespace tickwell
