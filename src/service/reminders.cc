// Reminders as plain functions: the timed tasks, the step of a check, the
// notifications' texts and the memory of what was told.
#include "service/reminders.h"

#include <algorithm>
#include <ctime>
#include <unordered_set>

#include "records/record_file.h"
#include "storage/paths.h"

namespace tickwell {

namespace {

// "2026-12-20T09:30" as its day and time; false without a time.
bool split_due(const std::string& due, Day& day, std::chrono::minutes& time) {
  // A day alone has 10 characters and is turned away here. The length check also keeps the
  // positions used below, up to 14 and 15 for the minutes, inside the text.
  if (due.size() != 16 || due[10] != 'T') return false;
  const std::optional<Day> parsed = parse_iso_day(std::string_view(due).substr(0, 10));
  if (!parsed) return false;
  day = *parsed;
  time = std::chrono::hours(std::stoi(due.substr(11, 2))) +
         std::chrono::minutes(std::stoi(due.substr(14, 2)));
  return true;
}

// Missed reminders beyond this many are only counted in the notice, not listed.
constexpr std::size_t MISSED_LISTED = 5;

// A task's text as a notification says it: without its day and repeat
// tokens, which the notification says in its own words.
std::string words_of(std::string_view text) {
  // Rebuilds the text from the words kept, joined by single spaces, so runs of blanks and line
  // breaks collapse as well.
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    // After the last word find_first_of gives npos; min turns that into the text's length, so the
    // last word is still taken and the loop then ends.
    const std::size_t end = std::min(text.find_first_of(" \t\r\n", i), text.size());
    const std::string_view word = text.substr(i, end - i);
    if (!word.empty() && !word.starts_with("due:") && !word.starts_with("t:") &&
        !word.starts_with("rec:")) {
      if (!out.empty()) out += ' ';
      out += word;
    }
    i = end + 1;
  }
  // A text made up of nothing but such tokens is given whole, as the title would otherwise be
  // empty.
  return out.empty() ? std::string(text) : out;
}

}  // namespace

std::int64_t local_time_ms(Day day, std::chrono::minutes time) {
  std::tm local{};
  // std::tm counts years from 1900 and months from 0, so December 2026 is 126 and 11.
  local.tm_year = static_cast<int>(day.year()) - 1900;
  local.tm_mon = static_cast<int>(static_cast<unsigned>(day.month())) - 1;
  local.tm_mday = static_cast<int>(static_cast<unsigned>(day.day()));
  local.tm_hour = static_cast<int>(time.count() / 60);
  local.tm_min = static_cast<int>(time.count() % 60);
  local.tm_isdst = -1;  // the system knows whether summer time holds then
  // mktime gives seconds; they are widened to 64 bits before the multiplication to milliseconds.
  return static_cast<std::int64_t>(std::mktime(&local)) * 1000;
}

std::vector<Reminder> timed_reminders(const std::vector<DatedTask>& dated,
                                      const LocalTimeToMs& to_ms) {
  std::vector<Reminder> out;
  for (const DatedTask& task : dated) {
    Day day;
    std::chrono::minutes time{};
    if (!split_due(task.due, day, time)) continue;
    Reminder reminder;
    // The due text is part of the key, so a task moved to another time gets a new key that
    // memory.told does not hold yet.
    reminder.key = path_text(task.path) + "\n" + task.id + "\n" + task.due;
    reminder.task = task;
    reminder.at_ms = to_ms(day, time);
    out.push_back(std::move(reminder));
  }
  return out;
}

ReminderStep step_reminders(const std::vector<Reminder>& all, ReminderMemory& memory,
                            std::int64_t now_ms, bool at_start) {
  ReminderStep step;
  // Only reminders due after this moment can be told. Without a remembered check, a start looks
  // back 24 hours, while a check during the run begins at now and so tells nothing.
  const std::int64_t since = memory.checked_at != 0 ? memory.checked_at
                             : at_start             ? now_ms - FIRST_LOOK_BACK_MS
                                                    : now_ms;
  // Collected afresh and put in place of memory.told below, which is how keys that are gone from
  // the list or not yet due drop out.
  std::set<std::string> told;
  for (const Reminder& reminder : all) {
    if (reminder.at_ms > now_ms) continue;
    if (!memory.told.contains(reminder.key) && reminder.at_ms > since) {
      (at_start ? step.missed : step.now).push_back(reminder);
    }
    // Reached also by a reminder too old to be told, which is thereby let go.
    told.insert(reminder.key);
  }
  const auto by_time = [](const Reminder& a, const Reminder& b) { return a.at_ms < b.at_ms; };
  // Stable, so reminders due at the same minute keep the order of the list.
  std::stable_sort(step.now.begin(), step.now.end(), by_time);
  std::stable_sort(step.missed.begin(), step.missed.end(), by_time);
  memory.told = std::move(told);
  // When the clock was set back, the later check time stays. Keys of times that lie ahead again
  // have left memory.told by then, and this bound is what keeps them from being told twice.
  memory.checked_at = std::max(memory.checked_at, now_ms);
  return step;
}

std::vector<ReminderNotice> reminder_notices(const ReminderStep& step) {
  std::vector<ReminderNotice> out;
  for (const Reminder& r : step.now) {
    // The time starts after the T at index 11: "2026-12-18T09:30" gives "09:30". This relies on
    // the due text having passed split_due.
    out.push_back({words_of(r.task.text), r.task.checklist_name + " · " + r.task.due.substr(11),
                   r.task.path, r.task.id});
  }
  if (!step.missed.empty()) {
    const std::size_t n = step.missed.size();
    ReminderNotice notice;
    notice.title = n == 1 ? "1 missed reminder" : std::to_string(n) + " missed reminders";
    for (std::size_t i = 0; i < n && i < MISSED_LISTED; ++i) {
      if (i) notice.body += "\n";
      notice.body += words_of(step.missed[i].task.text);
    }
    if (n > MISSED_LISTED) notice.body += "\nand " + std::to_string(n - MISSED_LISTED) + " more";
    // step_reminders sorts the missed ones by time, so the notice opens the one due earliest.
    notice.path = step.missed.front().task.path;
    notice.id = step.missed.front().task.id;
    out.push_back(std::move(notice));
  }
  return out;
}

ReminderMemory read_reminder_memory(const std::filesystem::path& path) {
  ReminderMemory memory;
  const std::optional<std::string> bytes = read_file_bytes(path);
  if (!bytes) return memory;
  // With exceptions turned off, broken JSON comes back as a discarded value, which is no object
  // and so leaves the memory empty.
  const Json json = Json::parse(*bytes, nullptr, false);
  if (!json.is_object()) return memory;
  if (const auto at = json.find("checkedAt"); at != json.end() && at->is_number_integer()) {
    memory.checked_at = at->get<std::int64_t>();
  }
  if (const auto told = json.find("told"); told != json.end() && told->is_array()) {
    for (const Json& key : *told) {
      if (key.is_string()) memory.told.insert(key.get<std::string>());
    }
  }
  return memory;
}

void write_reminder_memory(const std::filesystem::path& path, const ReminderMemory& memory) {
  Json json = Json::object();
  json["checkedAt"] = memory.checked_at;
  json["told"] = Json::array();
  for (const std::string& key : memory.told) json["told"].push_back(key);
  // The replace handler writes a substitute character for bytes that are not valid UTF-8, where
  // the default one would throw.
  write_file_atomically(path, json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

}  // namespace tickwell
