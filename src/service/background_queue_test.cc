/*
 * Checks with GoogleTest that a BackgroundQueue runs its pieces in the order handed in, and that
 * both wait() and the queue's destructor finish them. Each test parks the first piece on a shared
 * future, so the rest stay pending until the promise is set.
 */
#include "service/background_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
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
  // A throwing piece must not stop the queue: 50 still has to follow 0 to 49, which makes 51
  // entries.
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
    // Set before the scope ends, or the queue's destructor would wait forever on the parked piece.
    go.set_value();
  }
  EXPECT_EQ(10, ran);
  BackgroundQueue unused;
  unused.wait();  // nothing handed in: returns at once
}

}  // namespace
}  // namespace tickwell
