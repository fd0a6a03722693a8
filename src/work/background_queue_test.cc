#include "work/background_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tickwell {
namespace {

TEST(BackgroundQueueTest, RunsWorkInOrderAwayFromTheCallerAndWaitsForAllOfIt) {
  std::vector<int> ran;
  std::promise<void> go;
  std::shared_future<void> started = go.get_future().share();
  BackgroundQueue queue;
  // The first piece holds the thread: run() hands the rest in without waiting.
  queue.run([started] { started.wait(); });
  for (int i = 0; i < 50; ++i) queue.run([&ran, i] { ran.push_back(i); });
  queue.run([] { throw std::runtime_error("dropped"); });
  queue.run([&ran] { ran.push_back(50); });
  EXPECT_TRUE(ran.empty());
  go.set_value();
  queue.wait();
  ASSERT_EQ(51u, ran.size());
  for (int i = 0; i <= 50; ++i) EXPECT_EQ(i, ran[i]);
}

TEST(BackgroundQueueTest, WhatIsLeftRunsBeforeTheQueueGoes) {
  std::atomic<int> ran = 0;
  std::promise<void> go;
  std::shared_future<void> started = go.get_future().share();
  {
    BackgroundQueue queue;
    queue.run([started] { started.wait(); });
    for (int i = 0; i < 10; ++i) queue.run([&ran] { ++ran; });
    go.set_value();
  }
  EXPECT_EQ(10, ran);
  BackgroundQueue unused;
  unused.wait();  // nothing handed in: returns at once
}

TEST(BackgroundQueueTest, RunsJobsInOrderOneAtATimeOffTheCallersThread) {
  std::vector<int> ran;
  std::atomic<int> running{0};
  bool overlapped = false;
  bool on_caller = false;
  const std::thread::id caller = std::this_thread::get_id();
  {
    BackgroundQueue worker;
    for (int i = 0; i < 200; ++i) {
      worker.run([&, i] {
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
