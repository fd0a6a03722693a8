// The native platform and wall clock of Linux and the other POSIX systems
// that are neither Windows nor macOS.
#include <chrono>

#include "storage/platform.h"

namespace tickwell {

Platform native_platform() { return Platform::other; }

std::int64_t now_ms() {
  // system_clock counts from the Unix epoch; duration_cast cuts toward zero.
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace tickwell
