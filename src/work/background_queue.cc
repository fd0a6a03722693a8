/*
 * Passes pieces of work through a mutex-guarded deque to one thread. A single condition variable
 * signals new work, a finished piece and stopping, so each waiter rechecks its own condition. The
 * destructor joins once serve() has emptied the deque.
 */
#include "work/background_queue.h"

#include <utility>

namespace tickwell {

BackgroundQueue::~BackgroundQueue() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BackgroundQueue::run(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push_back(std::move(work));
    if (!thread_.joinable()) thread_ = std::thread([this] { serve(); });
  }
  changed_.notify_all();
}

void BackgroundQueue::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return waiting_.empty() && !running_; });
}

void BackgroundQueue::serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) return;  // stopping, with nothing left to run
    std::function<void()> work = std::move(waiting_.front());
    waiting_.pop_front();
    // Set under the same lock as the pop, so wait() cannot see an empty deque while this piece is
    // unfinished.
    running_ = true;
    lock.unlock();
    try {
      work();
    } catch (...) {
    }
    work = nullptr;  // what it held goes before the lock is taken again
    lock.lock();
    running_ = false;
    changed_.notify_all();
  }
}

}  // namespace tickwell
