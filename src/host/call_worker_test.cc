// CallWorker runs every job once, in order, one at a time, and finishes the
// queue before it goes.
#include "host/call_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tickwell {
namespace {

TEST(CallWorker, RunsJobsInOrderOneAtATimeOffTheCallersThread) {
  std::vector<int> ran;
  std::atomic<int> running{0};
  bool overlapped = false;
  bool on_caller = false;
  const std::thread::id caller = std::this_thread::get_id();
  {
    CallWorker worker;
    for (int i = 0; i < 200; ++i) {
      worker.post([&, i] {
        if (running.fetch_add(1) != 0) overlapped = true;
        if (std::this_thread::get_id() == caller) on_caller = true;
        ran.push_back(i);  // only the worker touches it until it has gone
        running.fetch_sub(1);
      });
    }
  }  // the destructor runs what is still queued
  ASSERT_EQ(200u, ran.size());
  for (int i = 0; i < 200; ++i) EXPECT_EQ(i, ran[static_cast<std::size_t>(i)]);
  EXPECT_FALSE(overlapped);
  EXPECT_FALSE(on_caller);
}

}  // namespace
}  // namespace tickwell
