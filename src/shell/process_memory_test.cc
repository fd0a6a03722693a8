#include "shell/process_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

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

// Pages the program freed go back to the system, also those between blocks
// still in use: the resident size falls by most of what was freed. In a
// fresh process, whose heap holds nothing else.
TEST(ProcessMemoryDeathTest, FreedPagesGoBackToTheSystem) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto resident_mb = [] {
    long pages = 0;
    long resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) std::exit(2);
    std::fclose(statm);
    return resident * sysconf(_SC_PAGESIZE) / (1 << 20);
  };
  EXPECT_EXIT(
      {
        keep_allocator_small();
        std::vector<char*> blocks;
        for (int i = 0; i < 400000; ++i) {
          blocks.push_back(static_cast<char*>(std::malloc(200)));
          std::memset(blocks.back(), 1, 200);
        }
        volatile char seen = 0;  // the blocks are read, so they are made
        for (char* block : blocks) seen = seen + block[199];
        // One block in 64 stays, as a checklist's records stay among the
        // text read for them: the freed pages lie between blocks in use.
        for (std::size_t i = 0; i < blocks.size(); ++i) {
          if (i % 64 != 0) std::free(blocks[i]);
        }
        const long before = resident_mb();
        return_freed_memory();
        const long after = resident_mb();
        std::exit(before - after >= 40 ? 0 : 1);  // of 84 MB freed
      },
      testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace tickwell
