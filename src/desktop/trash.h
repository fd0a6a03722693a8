// Moving a file to the desktop's trash, from where the user can restore it:
// the freedesktop trash through GIO on Linux, the Recycle Bin on Windows and
// the Trash on macOS. One implementation file per platform.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tickwell {

// Moves the file at `path` to the trash; it is never deleted for good. Throws
// std::runtime_error naming the path when the file cannot be moved there (no
// trash on that drive, access refused, the file gone); the file then stays.
void move_to_trash(const std::filesystem::path& path);

// A file in the trash: where it came from and when it went.
struct TrashedFile {
  std::string id;                  // names it in the trash (its file there)
  std::filesystem::path original;  // where it was, and goes back to
  std::int64_t deleted_at_ms = 0;  // epoch ms; 0 when the trash does not say
  bool operator==(const TrashedFile&) const = default;
};

// The files in the user's trash, in no order. Never fails: a trash that
// cannot be read lists nothing.
std::vector<TrashedFile> list_trash();
// Puts `file` (as list_trash gave it) back where it came from. Throws
// std::runtime_error naming the path when it is no longer in the trash, a
// file already lies at its place, or the move fails; the trash then keeps it.
void restore_from_trash(const TrashedFile& file);

}  // namespace tickwell
