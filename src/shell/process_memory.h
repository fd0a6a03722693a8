// How much freed memory the program's allocator keeps for itself.
#pragma once

#include <cstddef>

namespace tickwell {

// Makes every thread share the C allocator's main arena instead of keeping an
// arena of its own, whose freed pages would stay with the process: the
// program's other threads allocate little. Call it first thing in main,
// before any other thread exists. Does nothing where the C library offers no
// such setting.
void keep_allocator_small();

// Hands the pages the allocator keeps from freed blocks back to the system,
// when it holds more than `over` bytes freed: for after work that freed much
// at once (reading a large checklist, writing it, sending its state to the
// page), whose pages the allocator would otherwise keep, 45 MB with a
// checklist of 100,000 tasks. Safe from any thread. Does nothing where the C
// library offers no such call.
void return_freed_memory(std::size_t over = 0);

}  // namespace tickwell
