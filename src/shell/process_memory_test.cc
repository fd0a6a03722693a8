#include "shell/process_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace tickwell {
namespace {

// AddressSanitizer brings an allocator of its own in place of the C
// library's, whose arenas this is about.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// A thread's first allocation comes from the program's main heap (below the
// program break) instead of a new arena mapped elsewhere. Run in a fresh
// process: arenas that earlier tests' threads left behind would be reused.
TEST(ProcessMemoryDeathTest, ThreadsAllocateFromTheMainHeap) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        keep_allocator_small();
        void* block = nullptr;
        std::thread([&block] { block = std::malloc(100); }).join();
        std::exit(block != nullptr && block < sbrk(0) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace tickwell
