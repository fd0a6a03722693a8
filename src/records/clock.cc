// The wall clock in epoch milliseconds.
#include "records/clock.h"

#include <chrono>

namespace tickwell {

std::int64_t now_ms() {
  // system_clock counts from the Unix epoch; duration_cast cuts toward zero.
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace tickwell
