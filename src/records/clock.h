// The wall clock as the records keep times: whole milliseconds since the epoch.
#pragma once

#include <cstdint>

namespace tickwell {

// Milliseconds since 1970-01-01 00:00 UTC from the wall clock, cut toward
// zero. Never fails.
std::int64_t now_ms();

}  // namespace tickwell
