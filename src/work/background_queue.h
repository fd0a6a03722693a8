// Work run one piece at a time, in the order handed in, on a thread of its
// own: the page's calls, so that a save's disk writes never hold up the
// window's drawing and keys (the host), and what a save does once its answer
// has gone, keeping the version in the history (the service). The thread
// starts with the first piece; destroying the queue runs what is left.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tickwell {

class BackgroundQueue {
 public:
  BackgroundQueue() = default;
  BackgroundQueue(const BackgroundQueue&) = delete;
  BackgroundQueue& operator=(const BackgroundQueue&) = delete;
  ~BackgroundQueue();

  // Runs `work` after every piece handed in before it. An exception it
  // throws is dropped: the work is only what a call that succeeded may
  // leave undone.
  void run(std::function<void()> work);
  // Returns once every piece handed in so far has run.
  void wait();

 private:
  void serve();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> waiting_;
  bool running_ = false;  // a piece taken from waiting_ is running
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tickwell
