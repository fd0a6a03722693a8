// The settings record, its sanitiser, the recent-documents list and settings.json.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "records/record_file.h"
#include "storage/paths.h"

namespace tickwell {

inline constexpr int MAX_RECENT_DOCUMENTS = 12;
inline constexpr const char* STATUS_THEMES[] = {"paper-light", "pda-blue", "dos-green",
                                                "inverse-dark", "hyperpop-pink"};

// The settings the page shows and changes: part of the settings record, and
// handed to the page in its client state.
struct DisplaySettings {
  std::string theme = "light";
  bool focus_mode = false;  // written, never read: every run starts without it
  bool show_shortcuts = false;
  bool show_status = true;
  std::string status_theme = "paper-light";
  bool welcome_hint_shown = false;
  // The display settings of the record that holds them.
  DisplaySettings& display() { return *this; }
  const DisplaySettings& display() const { return *this; }
  bool operator==(const DisplaySettings&) const = default;
};

struct Settings : DisplaySettings {
  std::vector<std::string> recent_files;
  bool migration_complete = false;
  std::string pending_launch_document;
  bool operator==(const Settings&) const = default;
};

Settings default_settings();
// The settings record a value holds, from the keys of settings.json that
// are read; anything else in it gives the default. Never fails.
Settings sanitize_settings(const Json& value);
// Whether `sanitize_settings` reads the member `key`.
bool is_read_settings_key(std::string_view key);
std::vector<std::string> normalize_recent_files(const Json& value);
// What normalising the list asks of the system, so that other platforms'
// rules can be tested: the path style, home lookup and the existence test.
struct RecentFileRules {
  PathStyle style;
  const HomeLookup* home;
  std::function<bool(const std::string& path)> exists;
};
std::vector<std::string> normalize_recent_files(const Json& value, const RecentFileRules& rules);
std::vector<std::string> prepend_recent_file(const std::vector<std::string>& list,
                                             std::string_view path);
Json settings_to_json(const Settings& settings);  // keys in the record's order

// Defaults when the file is missing or unreadable; never fails.
Settings load_settings_file(const std::filesystem::path& path);
// Throws std::runtime_error naming the path when it cannot be written.
void save_settings_file(const std::filesystem::path& path, const Settings& settings);

}  // namespace tickwell
