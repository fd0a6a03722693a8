// The Windows heap returns freed memory by its own rules: nothing to set.
#include "shell/process_memory.h"

namespace tickwell {

void keep_allocator_small() {}

void return_freed_memory(std::size_t) {}

}  // namespace tickwell
