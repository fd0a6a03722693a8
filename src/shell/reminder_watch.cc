// The reminders' checks: the dated tasks read on the calls' thread, the
// notices shown on the main loop.
#include "shell/reminder_watch.h"

#include <memory>
#include <stdexcept>

#include "storage/paths.h"

namespace tickwell {

ReminderWatch::~ReminderWatch() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (ticker_.joinable()) ticker_.join();
}

std::string ReminderWatch::target_of(const ReminderNotice& notice) {
  return path_text(notice.path) + "\n" + notice.id;
}

bool ReminderWatch::split_target(const std::string& target, std::string& path, std::string& id) {
  const std::size_t cut = target.rfind('\n');
  if (cut == std::string::npos) return false;
  path = target.substr(0, cut);
  id = target.substr(cut + 1);
  return true;
}

void ReminderWatch::check(bool at_start) {
  state_->parts.to_calls([state = state_, at_start] { run_check(*state, at_start); });
}

void ReminderWatch::run_check(State& state, bool at_start) {
  const Parts& parts = state.parts;
  if (!state.memory) state.memory = read_reminder_memory(parts.memory_file);
  ReminderMemory& memory = *state.memory;
  const std::set<std::string> told_before = memory.told;
  const ReminderStep step =
      step_reminders(timed_reminders(parts.dated()), memory, parts.now_ms(), at_start);
  // The last check's time matters only to the next start, which tells
  // nothing twice anyway (`told`): written when `told` changed, not at every
  // check.
  if (at_start || memory.told != told_before) {
    try {
      write_reminder_memory(parts.memory_file, memory);
    } catch (const std::runtime_error&) {
      // Not kept: at worst a reminder is told once more after a restart,
      // which beats telling none.
    }
  }
  std::vector<ReminderNotice> notices = reminder_notices(step);
  if (notices.empty() || parts.notifier == nullptr) return;
  parts.to_loop([notifier = parts.notifier, notices = std::move(notices)] {
    for (const ReminderNotice& notice : notices) {
      notifier->show({notice.title, notice.body, target_of(notice)});
    }
  });
}

void ReminderWatch::start() {
  ticker_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    // The first check reads every checklist within reach: not while the
    // page's first calls, which share its thread, are on their way.
    bool first = true;
    while (!wake_.wait_for(lock, first ? START_DELAY : PERIOD, [this] { return stopping_; })) {
      lock.unlock();
      check(first);
      first = false;
      lock.lock();
    }
  });
}

}  // namespace tickwell
