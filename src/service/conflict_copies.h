// Conflict copies that sync tools leave beside a checklist: which files are
// copies, how a copy's tasks go back into the checklist without losing any,
// and where a merged copy is kept.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/checklist.h"
#include "service/conflict_copy_names.h"
#include "storage/platform.h"

namespace tickwell {

// The folder in the program's data folder that keeps every merged copy.
inline constexpr const char* MERGED_COPIES_FOLDER = "Merged copies";

struct ConflictCopy {
  std::filesystem::path copy;
  std::filesystem::path checklist;
  ConflictForm form;
};

// The conflict copies among the checklist files of `folder` (conflict_copy_name
// over their names), in the order the listing gives them. A folder that
// cannot be listed holds none. Never fails.
std::vector<ConflictCopy> find_conflict_copies(Platform platform,
                                               const std::filesystem::path& folder);

// Whether the content of `copy` shows it is a copy of `checklist` and not a
// checklist made on its own under a look-alike name: both were created at
// the same time, and they share a task (or neither holds any).
bool is_copy_of_checklist(const Document& copy, const Document& checklist);

// `checklist` with the tasks of its conflict copy `copy` merged in by task
// id, neither losing anything: a task only one of them holds is kept where
// it stands (a task missing from the copy is not taken as deleted); where
// both changed a task's text differently, the checklist's text stays and
// the copy's follows it as a marked task (OTHER_VERSION_MARK); where they
// differ in done, progress, creation time, folding or place, the one updated
// last wins. The name and the creation time stay the checklist's. Never fails.
Document merge_conflict_copy(const Document& checklist, const Document& copy);

// Keeps `bytes`, the content of the conflict copy named `copy_name`, in
// `folder` under that name (or "STEM 2.tkwl", "STEM 3.tkwl" ... when it is
// taken by other content), creating the folder, and returns the path kept.
// Throws std::runtime_error naming the path when the folder or the file
// cannot be written.
std::filesystem::path keep_merged_copy(const std::filesystem::path& folder,
                                       std::string_view copy_name, std::string_view bytes);
// Whether `folder` keeps a copy named as keep_merged_copy names it holding
// `bytes`: that copy was merged before. Never fails.
bool keeps_merged_copy(const std::filesystem::path& folder, std::string_view copy_name,
                       std::string_view bytes);

}  // namespace tickwell
