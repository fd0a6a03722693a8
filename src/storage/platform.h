// Which platform a rule is for, and the native one.
#pragma once

namespace tickwell {

inline constexpr const char* APP_NAME = "Tickwell";

enum class Platform { windows, macos, other };

// How path texts are spelled: like Python's posixpath and ntpath.
enum class PathStyle { posix, windows };

// The platform this build runs on; defined once per platform file.
Platform native_platform();
inline PathStyle path_style(Platform p) {
  return p == Platform::windows ? PathStyle::windows : PathStyle::posix;
}
inline PathStyle native_path_style() { return path_style(native_platform()); }

}  // namespace tickwell
