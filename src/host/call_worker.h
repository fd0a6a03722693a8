// A thread of its own that runs jobs one at a time, in the order they were
// posted: the script bridge runs the page's calls there, so that a save's
// disk writes never hold up the window's drawing and keys.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tickwell {

class CallWorker {
 public:
  CallWorker() = default;
  // Runs the jobs still queued, then ends the thread.
  ~CallWorker();
  CallWorker(const CallWorker&) = delete;
  CallWorker& operator=(const CallWorker&) = delete;

  // Queues `job`; the thread starts with the first one. A job must not throw.
  void post(std::function<void()> job);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tickwell
