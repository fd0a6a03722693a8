// The file names sync tools give the copies they make when two computers
// changed one file at once, told apart from checklists that only look alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/platform.h"

namespace tickwell {

// The ways sync tools name a conflict copy of NAME.tkwl.
enum class ConflictForm {
  sync_conflict,    // NAME.sync-conflict-YYYYMMDD-HHMMSS-DEVICE.tkwl
  conflicted_copy,  // NAME (conflicted copy ...).tkwl, NAME (HOST's conflicted copy ...).tkwl
  host_name,        // NAME-HOST.tkwl, HOST a computer name in capitals (DESKTOP-4F2K9QA)
};

struct ConflictCopyName {
  std::string checklist;  // the file name of the checklist it is a copy of, as listed
  ConflictForm form;
};

// Whether the checklist file named `file_name` is a conflict copy of one of
// `checklist_names` (the names of the checklist files in its folder, itself
// among them or not), and of which: the checklist named in the copy's name
// must be among them. A copy of a copy leads to the checklist the first copy
// was made of. File names are compared as the platform compares them.
//
// The host_name form is the one a person might also choose ("Trip-USA.tkwl"
// made beside "Trip.tkwl"), so it is only a candidate here: the caller takes
// it for a copy only when its content shows it (see is_copy_of_checklist).
// Never fails; nullopt for anything else.
std::optional<ConflictCopyName> conflict_copy_name(Platform platform, std::string_view file_name,
                                                   const std::vector<std::string>& checklist_names);

}  // namespace tickwell
