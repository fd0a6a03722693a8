// The legacy checklist files brought in at earlier starts that stayed in the
// legacy folder (they could only be copied), so that no later start copies
// them again, whatever became of their copies. Kept in a small file of the
// program's own in the application data folder.
#pragma once

#include <filesystem>
#include <vector>

#include "storage/paths.h"

namespace tickwell {

inline constexpr const char* BROUGHT_IN_FILE_NAME = "legacy-brought-in.json";

// The stamps in `file` (without change times, which it does not keep); none
// when it is missing or unreadable (a lost list means at most one more copy
// of each file). Never throws.
std::vector<FileStamp> read_brought_in(const std::filesystem::path& file);
// Replaces `file`'s content with `stamps`, crash-safely. Throws
// std::runtime_error naming the file when it cannot be written.
void write_brought_in(const std::filesystem::path& file, const std::vector<FileStamp>& stamps);

}  // namespace tickwell
