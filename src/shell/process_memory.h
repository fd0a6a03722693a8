// How much freed memory the program's allocator keeps for itself.
#pragma once

namespace tickwell {

// Makes every thread share the C allocator's main arena instead of keeping an
// arena of its own, whose freed pages would stay with the process: the
// program's other threads allocate little. Call it first thing in main,
// before any other thread exists. Does nothing where the C library offers no
// such setting.
void keep_allocator_small();

}  // namespace tickwell
