// Where Tickwell keeps its files on each platform, the two run modes, and
// the preparation (or reset) of storage at start.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string_view>

#include "storage/platform.h"

namespace tickwell {

namespace fs = std::filesystem;

inline constexpr const char* CHECKLIST_FOLDER_NAME = "Tickwells";
inline constexpr const char* LEGACY_CHECKLIST_FOLDER_NAME = "Checklists";
inline constexpr const char* CHECKLIST_EXTENSION = ".tkwl";

// Native locations, worked out afresh at every call; they create nothing.
// Each throws std::runtime_error when the home folder cannot be found.
fs::path local_app_data_dir();
fs::path app_data_dir();
fs::path profile_dir();
fs::path settings_path();
fs::path legacy_state_path();
fs::path install_root_dir();
fs::path checklist_documents_dir();
fs::path documents_root_dir();
fs::path legacy_checklist_documents_dir();
// The resource root with the components appended ("ui"; "assets", "tickwell.ico").
fs::path resource_path(std::initializer_list<std::string_view> components);
// Whether this run is the installed executable (as opposed to a build run
// from the source tree).
bool is_packaged_run();

// Creates the browser profile folder and the checklists folder (with their
// parents); with reset_data first removes everything in the application data
// directory except the checklists folder, never following a link out of it.
// Throws std::runtime_error naming the folder that cannot be created.
void ensure_storage(bool reset_data);

}  // namespace tickwell
