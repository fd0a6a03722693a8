// Reminders: which open tasks whose due day has a time (`due:2026-12-20T09:30`)
// are to be told now, and which were missed while the program was closed,
// as plain functions over the agenda's dated tasks and a clock given to
// them. What was already told is remembered in the program's own data
// (reminders.json beside the settings), never in a checklist.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "service/checklist_library.h"

namespace tickwell {

struct Reminder {
  std::string key;  // the checklist's path, the task's id and its due text
  DatedTask task;
  std::int64_t at_ms = 0;  // when it is due, epoch ms
};

// Epoch ms of the local time `time` (since midnight) on the local day `day`.
using LocalTimeToMs = std::function<std::int64_t(Day day, std::chrono::minutes time)>;

// The real conversion, by the system's time zone. Never fails.
std::int64_t local_time_ms(Day day, std::chrono::minutes time);

// The tasks of `dated` whose due text has a time, in the order given.
std::vector<Reminder> timed_reminders(const std::vector<DatedTask>& dated,
                                      const LocalTimeToMs& to_ms = local_time_ms);

// What was told, kept across runs.
struct ReminderMemory {
  std::int64_t checked_at = 0;  // the last check, epoch ms; 0 before the first
  std::set<std::string> told;   // keys of the reminders told (or let go)
};

struct ReminderStep {
  std::vector<Reminder> now;     // each its own notification
  std::vector<Reminder> missed;  // together in one notification
};

// How far back a first start ever looks for missed reminders.
inline constexpr std::int64_t FIRST_LOOK_BACK_MS = 24 * 60 * 60 * 1000;

// The reminders of `all` to tell at `now_ms`, and `memory` brought up to
// date. At the start of a run (`at_start`), those due since the last check
// of the run before (or within FIRST_LOOK_BACK_MS on a first start) and not
// yet told are missed; while running, those that came due since the last
// check are told now. Older ones not told (a time typed in the past) are let
// go silently. Keys of reminders no longer there or not yet due are
// forgotten, so a repeating task moved to its next time is told again.
ReminderStep step_reminders(const std::vector<Reminder>& all, ReminderMemory& memory,
                            std::int64_t now_ms, bool at_start);

// A notification to show: its title and body, and the task it opens.
struct ReminderNotice {
  std::string title;
  std::string body;
  std::filesystem::path path;
  std::string id;
};

// The notifications for `step`: one per reminder due now ("Call the bank",
// "Work · 09:30"), then one for all missed ones together ("3 missed
// reminders", their texts), opening the first of them.
std::vector<ReminderNotice> reminder_notices(const ReminderStep& step);

// The memory kept in the file `path`; empty when there is none or it cannot
// be read (reminders are then told again at worst). Never fails.
ReminderMemory read_reminder_memory(const std::filesystem::path& path);
// Writes `memory` to `path` with the crash-safe write. Throws
// std::runtime_error naming the path when it cannot be written.
void write_reminder_memory(const std::filesystem::path& path, const ReminderMemory& memory);

}  // namespace tickwell
