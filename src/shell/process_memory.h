// How much freed memory the program's allocator keeps for itself.
#pragma once

namespace tickwell {

// Makes the C allocator give freed memory back to the system soon instead of
// keeping it for reuse: the program does little after its start, so memory
// held for later is memory the desktop does not get. Call it first thing in
// main, before any other thread exists. Does nothing where the C library
// offers no such settings.
void keep_allocator_small();

}  // namespace tickwell
