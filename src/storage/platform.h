// Which platform a rule is for, the native one, and the wall clock.
#pragma once

#include <cstdint>

namespace tickwell {

inline constexpr const char* APP_NAME = "Tickwell";

enum class Platform { windows, macos, other };

// How path texts are spelled: like Python's posixpath and ntpath.
enum class PathStyle { posix, windows };

// The platform this build runs on; defined once per platform file.
Platform native_platform();
inline bool is_windows() { return native_platform() == Platform::windows; }
inline bool is_macos() { return native_platform() == Platform::macos; }
inline PathStyle path_style(Platform p) {
  return p == Platform::windows ? PathStyle::windows : PathStyle::posix;
}
inline PathStyle native_path_style() { return path_style(native_platform()); }

// Milliseconds since 1970-01-01 00:00 UTC from the wall clock, cut toward zero.
std::int64_t now_ms();

}  // namespace tickwell
