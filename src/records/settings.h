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

struct Settings {
  std::string theme = "light";
  bool focus_mode = false;
  bool show_shortcuts = false;
  bool show_status = true;
  std::string status_theme = "paper-light";
  bool welcome_hint_shown = false;
  std::vector<std::string> recent_files;
  bool migration_complete = false;
  std::string pending_launch_document;
  bool operator==(const Settings&) const = default;
};

// Sets the six display settings of `to` (settings or a client state) from
// `from`; the recent list and the two start-up keys are no display settings.
template <class Record>
void take_display_settings(Record& to, const Settings& from) {
  to.theme = from.theme;
  to.focus_mode = from.focus_mode;
  to.show_shortcuts = from.show_shortcuts;
  to.show_status = from.show_status;
  to.status_theme = from.status_theme;
  to.welcome_hint_shown = from.welcome_hint_shown;
}

Settings default_settings();
Settings sanitize_settings(const Json& value);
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
