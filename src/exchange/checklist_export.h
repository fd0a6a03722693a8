// Finding and reading the checklist an export names.
#pragma once

#include <filesystem>
#include <string_view>

#include "records/checklist.h"

namespace tickwell {

// The checklist file `argument` names: its path (given home expansion, as
// the command line's checklist is) when something is there; otherwise, for
// a bare name, the checklist of that name in `folder` ("Groceries" or
// "Groceries.tkwl" for folder/Groceries.tkwl, a name that is no safe file
// name by its safe file name). Throws std::runtime_error naming both places
// when neither holds one, or when the home folder is unknown.
std::filesystem::path export_checklist_path(std::string_view argument,
                                            const std::filesystem::path& folder);

// The checklist in the file at `path`, named after the file's stem as the
// program names an open checklist. Throws std::runtime_error naming the
// path and what is wrong when it cannot be read or is not a checklist.
Document read_export_checklist(const std::filesystem::path& path);

}  // namespace tickwell
