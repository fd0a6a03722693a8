// The temporary files of crash-safe writes: their names, and the removal of
// those a killed run left behind.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace tickwell {

// How old a leftover temporary file must be before it is removed. A write
// under way keeps its file for far less; another running instance's writes
// are therefore never disturbed.
inline constexpr std::chrono::minutes LEFTOVER_TEMPORARY_AGE{5};

// A fresh temporary file name: ".tkwl-" and ten random letters or digits,
// then ".tmp". It does not embed the target's name, which may already be as
// long as a file name can be.
std::string temporary_file_name();
// Whether `name` is one that temporary_file_name() could have made.
bool is_temporary_file_name(std::string_view name);

// Removes the temporary files directly inside `folder` whose names match and
// that were last modified LEFTOVER_TEMPORARY_AGE or more before `now`. Each
// folder is swept once per process, at its first call; later calls for it do
// nothing. Never fails: an entry that cannot be examined or removed stays.
void remove_leftover_temporary_files(const std::filesystem::path& folder,
                                     std::filesystem::file_time_type now);

}  // namespace tickwell
