// The allocator's settings with the GNU C library (Linux); elsewhere on POSIX
// systems the system allocator keeps its own defaults.
#include <cstdlib>  // defines __GLIBC__ with the GNU C library

#include "shell/process_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tickwell {

void keep_allocator_small() {
#if defined(__GLIBC__)
  // One arena for every thread. By default each thread that allocates (the
  // server's workers, the toolkit's) gets an arena of its own, whose freed
  // pages stay with the process: about 1.2 MB at start. The program's threads
  // allocate little, so sharing costs nothing measurable. Thresholds for
  // mapping big blocks stay as they are: fixing them saved 0.2 MB more but
  // made saving a 100k-task checklist a fifth slower.
  mallopt(M_ARENA_MAX, 1);
#endif
}

void return_freed_memory(std::size_t over) {
#if defined(__GLIBC__)
  if (over == 0 || mallinfo2().fordblks > over) malloc_trim(0);
#else
  (void)over;
#endif
}

}  // namespace tickwell
