// The allocator's settings with the GNU C library (Linux); elsewhere on POSIX
// systems the system allocator keeps its own defaults.
#include "shell/process_memory.h"

#include <cstdlib>  // defines __GLIBC__ with the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tickwell {

void keep_allocator_small() {
#if defined(__GLIBC__)
  // One arena for every thread: each server worker or toolkit thread that
  // allocates would otherwise get an arena of its own whose freed pages stay
  // with the process.
  mallopt(M_ARENA_MAX, 1);
  // Blocks from 64 KiB up (a checklist's text, the page's save) are mapped on
  // their own and unmapped when freed. A fixed threshold also stops the
  // library from raising it after the first such block is freed, which would
  // keep every later one in the heap.
  mallopt(M_MMAP_THRESHOLD, 64 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace tickwell
