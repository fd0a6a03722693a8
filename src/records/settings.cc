// The settings record, the recent-documents list and settings.json.
#include "records/settings.h"

#include <algorithm>
#include <stdexcept>

#include "records/case_fold.h"
#include "records/values.h"

namespace tickwell {

namespace {

bool native_exists(const std::string& path) { return path_exists(std::filesystem::path(path)); }

}  // namespace

Settings default_settings() { return Settings{}; }

Settings sanitize_settings(const Json& value) {
  Settings settings;
  if (!value.is_object()) return settings;
  if (const Json* theme = member(value, "theme");
      theme != nullptr && theme->is_string() && (*theme == "dark" || *theme == "light")) {
    settings.theme = theme->get<std::string>();
  }
  settings.show_shortcuts = truthy(member(value, "showShortcuts"));
  const Json* show_status = member(value, "showStatus");
  settings.show_status = show_status == nullptr || show_status->is_null() || truthy(show_status);
  if (const Json* status_theme = member(value, "statusTheme");
      status_theme != nullptr && status_theme->is_string()) {
    const auto& text = *status_theme->get_ptr<const std::string*>();
    for (const char* known : STATUS_THEMES) {
      if (text == known) settings.status_theme = text;
    }
  }
  settings.welcome_hint_shown = truthy(member(value, "welcomeHintShown"));
  if (const Json* recent = member(value, "recentFiles")) {
    settings.recent_files = normalize_recent_files(*recent);
  }
  settings.migration_complete = truthy(member(value, "migrationComplete"));
  if (const Json* pending = member(value, "pendingLaunchDocument");
      pending != nullptr && pending->is_string()) {
    settings.pending_launch_document = pending->get<std::string>();
  }
  return settings;
}

std::vector<std::string> normalize_recent_files(const Json& value) {
  const RecentFileRules rules{native_path_style(), &native_home_lookup(), native_exists};
  return normalize_recent_files(value, rules);
}

std::vector<std::string> normalize_recent_files(const Json& value, const RecentFileRules& rules) {
  std::vector<std::string> entries;
  if (!value.is_array()) return entries;
  std::vector<std::u16string> folded;
  for (const Json& element : value) {
    if (entries.size() >= static_cast<std::size_t>(MAX_RECENT_DOCUMENTS)) break;
    if (!element.is_string()) continue;
    const auto& text = *element.get_ptr<const std::string*>();
    if (is_blank(text)) continue;
    std::optional<std::string> entry =
        expand_home_text(rules.style, normalize_path_text(rules.style, text), *rules.home);
    if (!entry) continue;  // an unknown user or no home folder
    entry = normalize_path_text(rules.style, *entry);
    std::u16string key = case_fold(*entry);
    if (std::find(folded.begin(), folded.end(), key) != folded.end()) continue;
    if (!rules.exists(*entry)) continue;
    entries.push_back(*entry);
    folded.push_back(std::move(key));
  }
  return entries;
}

std::vector<std::string> prepend_recent_file(const std::vector<std::string>& list,
                                             std::string_view path) {
  std::vector<std::string> result{std::string(path)};
  const std::u16string key = case_fold(path);
  for (const std::string& old : list) {
    if (result.size() >= static_cast<std::size_t>(MAX_RECENT_DOCUMENTS)) break;
    if (case_fold(old) == key || !native_exists(old)) continue;
    result.push_back(old);
  }
  return result;
}

Json settings_to_json(const Settings& settings) {
  Json out = Json::object();
  out["theme"] = settings.theme;
  out["focusMode"] = settings.focus_mode;
  out["showShortcuts"] = settings.show_shortcuts;
  out["showStatus"] = settings.show_status;
  out["statusTheme"] = settings.status_theme;
  out["welcomeHintShown"] = settings.welcome_hint_shown;
  out["recentFiles"] = settings.recent_files;
  out["migrationComplete"] = settings.migration_complete;
  out["pendingLaunchDocument"] = settings.pending_launch_document;
  return out;
}

Settings load_settings_file(const std::filesystem::path& path) {
  if (!path_exists(path)) return default_settings();
  const std::optional<Json> value = read_record_file(path);
  if (!value) return default_settings();
  return sanitize_settings(*value);
}

void save_settings_file(const std::filesystem::path& path, const Settings& settings) {
  write_record_file(path, settings_to_json(settings));
}

}  // namespace tickwell
