// Where Tickwell keeps its files on each platform, the two run modes, and
// the preparation (or reset) of storage at start.
#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "storage/paths.h"
#include "storage/platform.h"

namespace tickwell {

namespace fs = std::filesystem;

inline constexpr const char* CHECKLIST_FOLDER_NAME = "Tickwells";
inline constexpr const char* LEGACY_CHECKLIST_FOLDER_NAME = "Checklists";
inline constexpr const char* CHECKLIST_EXTENSION = ".tkwl";
// Below the application data directory: the recent versions of each
// checklist, and the conflict copies merged back into checklists. Both hold
// the user's work, so a reset keeps them.
inline constexpr const char* HISTORY_FOLDER_NAME = "History";
inline constexpr const char* MERGED_COPIES_FOLDER_NAME = "Merged copies";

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
// directory except the checklists folder and the folders that keep versions
// and merged copies of checklists, never following a link out of it.
// Then removes, from the application data directory and the checklists
// folder, the temporary files of writes whose process is gone (see
// temporary_files.h). Throws std::runtime_error naming the folder that cannot be created.
void ensure_storage(bool reset_data);

// The rules behind the native functions above, as plain functions of the
// facts they depend on, so that every platform's rules can be checked anywhere.
//
// Run modes. A run is packaged when the running executable (links resolved)
// lies in PREFIX/bin/ and PREFIX/share/tickwell/ui is a folder: its resource
// root is PREFIX/share/tickwell and its install root the executable's folder.
// Any other run is a development run: install root and resource root are the
// source folder fixed at build time (development_source_folder), links
// resolved. The installed program has no source folder (`source_dir` empty):
// its runs are packaged wherever it lies, its roots found from its own place.
struct RunMode {
  bool packaged = false;
  std::string install_root;
  std::string resource_root;
};
RunMode decide_run_mode(PathStyle style, std::string_view executable, std::string_view source_dir,
                        const std::function<bool(const std::string&)>& is_folder);

struct LocationFacts {
  Platform platform = Platform::other;
  HomeLookup home;                           // the current user's and others' home folders
  std::optional<std::string> xdg_data_home;  // nullopt when the variable is unset
  std::function<bool(const std::string&)> is_folder;
  RunMode run;
};
// What the native functions use: this process's platform, environment and run.
LocationFacts native_location_facts();

// Path texts in the facts' platform style. Those that need the home folder
// throw std::runtime_error when it cannot be found (or XDG_DATA_HOME cannot
// be expanded).
std::string local_app_data_dir(const LocationFacts& facts);
std::string app_data_dir(const LocationFacts& facts);
std::string profile_dir(const LocationFacts& facts);
std::string settings_path(const LocationFacts& facts);
std::string legacy_state_path(const LocationFacts& facts);
std::string install_root_dir(const LocationFacts& facts);
std::string checklist_documents_dir(const LocationFacts& facts);
std::string documents_root_dir(const LocationFacts& facts);
std::string legacy_checklist_documents_dir(const LocationFacts& facts);
std::string resource_path(const LocationFacts& facts,
                          std::initializer_list<std::string_view> components);

}  // namespace tickwell
