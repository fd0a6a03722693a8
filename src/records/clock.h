// The wall clock as the records keep times: whole milliseconds since the epoch.
#pragma once

#include <chrono>
#include <cstdint>

namespace tickwell {

// Milliseconds since 1970-01-01 00:00 UTC from the wall clock, cut toward
// zero. Never fails.
std::int64_t now_ms();

// The local calendar day at `epoch_ms` (the day the user sees on the
// desktop's clock). Never fails.
std::chrono::year_month_day local_day(std::int64_t epoch_ms);

}  // namespace tickwell
