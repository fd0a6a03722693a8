// Removal of folder contents that keeps going past failures and never
// follows a symbolic link.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tickwell {

// Removes every entry of `folder` whose name is not in `keep`, with all its
// contents. A link is removed as a link; what it points to is untouched, and
// no link is followed into another folder on the way down. Whatever cannot be
// removed stays and the removal goes on with the rest. A folder that cannot
// be opened is left as it is.
void remove_folder_entries_except(const std::filesystem::path& folder,
                                  const std::vector<std::string>& keep);

}  // namespace tickwell
