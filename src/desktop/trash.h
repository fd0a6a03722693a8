// Moving a file to the desktop's trash, from where the user can restore it:
// the freedesktop trash through GIO on Linux, the Recycle Bin on Windows and
// the Trash on macOS. One implementation file per platform.
#pragma once

#include <filesystem>

namespace tickwell {

// Moves the file at `path` to the trash; it is never deleted for good. Throws
// std::runtime_error naming the path when the file cannot be moved there (no
// trash on that drive, access refused, the file gone); the file then stays.
void move_to_trash(const std::filesystem::path& path);

}  // namespace tickwell
