// The settings record, the recent-documents list and settings.json.
#include "records/settings.h"

#include <algorithm>
#include <stdexcept>

#include "records/case_fold.h"
#include "records/values.h"
#include "storage/paths.h"

namespace tickwell {

namespace {

// The existence test for the real file system. It takes a path as text so that it fits
// RecentFileRules::exists.
bool native_exists(const std::string& path) { return path_exists(path_from_text(path)); }

// Only the exact spellings "dark" and "light" count. A missing member, a number or "Dark" leaves
// the theme as it was, which is the default when sanitize_settings calls this.
void read_theme(const Json* theme, Settings& settings) {
  if (theme != nullptr && theme->is_string() && (*theme == "dark" || *theme == "light")) {
    settings.theme = theme->get<std::string>();
  }
}

void read_status_theme(const Json* status_theme, Settings& settings) {
  if (status_theme == nullptr || !status_theme->is_string()) return;
  // The pointer refers to the string inside the Json value, without a copy; the is_string test
  // above is what makes it non-null.
  const auto& text = *status_theme->get_ptr<const std::string*>();
  for (const char* known : STATUS_THEMES) {
    if (text == known) settings.status_theme = text;
  }
}

// One key of settings.json: how a present member (or nullptr) is read into
// the record, if it is read at all, and the record's value to write.
struct SettingsKey {
  // Both the member looked up when reading and the key written, so changing it orphans the value
  // in existing files.
  const char* name;
  // nullptr makes sanitize_settings and is_read_settings_key pass over the key. A reader must
  // accept a nullptr value, since it also runs when the member is missing.
  void (*read)(const Json* value, Settings& settings);
  // Must be set in every row: settings_to_json calls it without a test.
  Json (*write)(const Settings& settings);
};

// Every key, in the order settings.json holds them.
const SettingsKey SETTINGS_KEYS[] = {
    {"theme", read_theme, [](const Settings& s) { return Json(s.theme); }},
    {"focusMode", nullptr, [](const Settings& s) { return Json(s.focus_mode); }},
    {"showShortcuts", [](const Json* v, Settings& s) { s.show_shortcuts = truthy(v); },
     [](const Settings& s) { return Json(s.show_shortcuts); }},
    {"showStatus",
     // On unless set to something false.
     [](const Json* v, Settings& s) { s.show_status = v == nullptr || v->is_null() || truthy(v); },
     [](const Settings& s) { return Json(s.show_status); }},
    {"statusTheme", read_status_theme, [](const Settings& s) { return Json(s.status_theme); }},
    {"welcomeHintShown", [](const Json* v, Settings& s) { s.welcome_hint_shown = truthy(v); },
     [](const Settings& s) { return Json(s.welcome_hint_shown); }},
    {"recentFiles",
     [](const Json* v, Settings& s) {
       // Entries whose files are gone drop out here, at load; a value that is not an array gives
       // an empty list.
       if (v != nullptr) s.recent_files = normalize_recent_files(*v);
     },
     [](const Settings& s) { return Json(s.recent_files); }},
    {"migrationComplete", [](const Json* v, Settings& s) { s.migration_complete = truthy(v); },
     [](const Settings& s) { return Json(s.migration_complete); }},
    {"pendingLaunchDocument",
     [](const Json* v, Settings& s) {
       // The text is kept as it stands, even when it is only spaces.
       if (v != nullptr && v->is_string()) s.pending_launch_document = v->get<std::string>();
     },
     [](const Settings& s) { return Json(s.pending_launch_document); }},
};

}  // namespace

Settings default_settings() { return Settings{}; }

Settings sanitize_settings(const Json& value) {
  // Starts from the defaults, and the readers then replace only what they accept, so one bad
  // member does not spoil the others.
  Settings settings;
  if (!value.is_object()) return settings;
  for (const SettingsKey& key : SETTINGS_KEYS) {
    if (key.read != nullptr) key.read(member(value, key.name), settings);
  }
  return settings;
}

bool is_read_settings_key(std::string_view name) {
  for (const SettingsKey& key : SETTINGS_KEYS) {
    // "focusMode" gives false here, just as an unknown name does, because its row has no reader.
    if (key.read != nullptr && name == key.name) return true;
  }
  return false;
}

std::vector<std::string> normalize_recent_files(const Json& value) {
  const RecentFileRules rules{native_path_style(), &native_home_lookup(), native_exists};
  return normalize_recent_files(value, rules);
}

std::vector<std::string> normalize_recent_files(const Json& value, const RecentFileRules& rules) {
  std::vector<std::string> entries;
  if (!value.is_array()) return entries;
  // Runs parallel to entries: folded[i] is the case-folded form of entries[i]. Both must grow
  // together.
  std::vector<std::u16string> folded;
  for (const Json& element : value) {
    // The limit counts kept entries, so skipped elements use up no place, and nothing past the
    // twelfth kept entry is looked up on disk.
    if (entries.size() >= static_cast<std::size_t>(MAX_RECENT_DOCUMENTS)) break;
    if (!element.is_string()) continue;
    const auto& text = *element.get_ptr<const std::string*>();
    if (is_blank(text)) continue;
    // Normalised before the home folder is put in and again after it, as the home text may not be
    // in normal form itself. With the home "/home/me", "~/y.tkwl" becomes "/home/me/y.tkwl".
    std::optional<std::string> entry =
        expand_home_text(rules.style, normalize_path_text(rules.style, text), *rules.home);
    if (!entry) continue;  // an unknown user or no home folder
    entry = normalize_path_text(rules.style, *entry);
    std::u16string key = case_fold(*entry);
    // Letter case is ignored on every system, so of two files whose names differ only in case the
    // first one listed stays.
    if (std::find(folded.begin(), folded.end(), key) != folded.end()) continue;
    // Tested before the key is recorded: a spelling without a file must not block a later one, in
    // other letter case, whose file exists.
    if (!rules.exists(*entry)) continue;
    entries.push_back(*entry);
    folded.push_back(std::move(key));
  }
  return entries;
}

// The new path goes in front as given, neither normalised nor tested for existence; the old
// entries keep their order behind it.
std::vector<std::string> prepend_recent_file(const std::vector<std::string>& list,
                                             std::string_view path) {
  std::vector<std::string> result{std::string(path)};
  const std::u16string key = case_fold(path);
  for (const std::string& old : list) {
    // The new path counts towards the limit, so a full list of 12 keeps at most 11 old entries and
    // loses its last one, unless another entry drops out first.
    if (result.size() >= static_cast<std::size_t>(MAX_RECENT_DOCUMENTS)) break;
    if (case_fold(old) == key || !native_exists(old)) continue;
    result.push_back(old);
  }
  return result;
}

Json settings_to_json(const Settings& settings) {
  Json out = Json::object();
  for (const SettingsKey& key : SETTINGS_KEYS) out[key.name] = key.write(settings);
  return out;
}

Settings load_settings_file(const std::filesystem::path& path) {
  if (!path_exists(path)) return default_settings();
  const std::optional<Json> value = read_record_file(path);
  if (!value) return default_settings();
  return sanitize_settings(*value);
}

// Nothing is caught here, so a failed write reaches the caller as an exception.
void save_settings_file(const std::filesystem::path& path, const Settings& settings) {
  write_record_file(path, settings_to_json(settings));
}

}  // namespace tickwell
