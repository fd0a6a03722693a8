#include "shell/process_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tickwell {
namespace {

#if defined(__GLIBC__)
// By default the library raises its mapping threshold once a mapped block is
// freed, so the next block of that size would stay in the heap after its own
// free. With the settings every such block is mapped, and unmapped when freed.
TEST(ProcessMemory, BigBlocksAreMappedEvenAfterOneWasFreed) {
  keep_allocator_small();
  malloc_trim(0);  // a big free block at the heap's top would serve the request
  constexpr std::size_t SIZE = 200 * 1024;
  void* first = std::malloc(SIZE);
  ASSERT_NE(nullptr, first);
  const int mapped_with_first = mallinfo2().hblks;
  std::free(first);
  EXPECT_EQ(mapped_with_first - 1, mallinfo2().hblks);

  void* second = std::malloc(SIZE);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(mapped_with_first, mallinfo2().hblks);
  std::free(second);
  EXPECT_EQ(mapped_with_first - 1, mallinfo2().hblks);
}
#endif

}  // namespace
}  // namespace tickwell
