// Tells reminders while the program runs: once soon after the start (what was
// missed while it was closed, as one notification) and then every half
// minute (what came due since). The choice is step_reminders' (service/reminders.h);
// this only carries it between the threads and keeps the memory file.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "desktop/notifications.h"
#include "service/reminders.h"

namespace tickwell {

class ReminderWatch {
 public:
  using Post = std::function<void(std::function<void()>)>;
  struct Parts {
    // The open dated tasks within reach; run on the calls' thread.
    std::function<std::vector<DatedTask>()> dated;
    std::function<std::int64_t()> now_ms;
    std::filesystem::path memory_file;
    Post to_calls;  // onto the thread of the service's calls
    Post to_loop;   // onto the main loop, where `notifier` lives
    DesktopNotifier* notifier = nullptr;
  };
  // The wait before the first check, and the period of the checks after it.
  static constexpr std::chrono::seconds START_DELAY{3};
  static constexpr std::chrono::seconds PERIOD{30};

  explicit ReminderWatch(Parts parts) : state_(std::make_shared<State>(std::move(parts))) {}
  // Stops the checks. One already posted keeps what it needs with it; the
  // notifier must outlive the main loop.
  ~ReminderWatch();

  // Checks once now: `at_start` for the first check of a run.
  void check(bool at_start);
  // Checks as a start after START_DELAY, then every PERIOD until destroyed.
  void start();

  // The notices' targets: the checklist's path and the task's id.
  static std::string target_of(const ReminderNotice& notice);
  static bool split_target(const std::string& target, std::string& path, std::string& id);

 private:
  // What a check needs, kept by each posted check; `memory` is read at the
  // first check and touched only on the calls' thread.
  struct State {
    explicit State(Parts p) : parts(std::move(p)) {}
    Parts parts;
    std::optional<ReminderMemory> memory;
  };
  static void run_check(State& state, bool at_start);

  std::shared_ptr<State> state_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread ticker_;
};

}  // namespace tickwell
