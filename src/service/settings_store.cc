// The settings file as the service keeps it.
#include "service/settings_store.h"

#include <utility>

#include "records/record_file.h"
#include "records/settings_merge.h"
#include "service/checklist_files.h"

namespace tickwell {

SettingsStore::SettingsStore(ServiceEnv& env, std::filesystem::path file)
    : env_(env), file_(std::move(file)), settings_(default_settings()) {}

void SettingsStore::reload() {
  settings_ = load_settings_file(file_);
  on_disk_ = settings_;
}

// Another Tickwell sharing the data folder may have written the file since it
// was last read or written here: the file is read again first, and what that
// process changed stays unless this one changed the same setting.
void SettingsStore::save() {
  if (on_disk_) {
    if (std::optional<Json> on_disk = read_record_file(file_)) {
      settings_ = merge_settings(*on_disk_, sanitize_settings(*on_disk), settings_);
    }
  }
  save_settings_file(file_, settings_);
  on_disk_ = settings_;
}

void SettingsStore::remember_recent(const std::filesystem::path& path) {
  settings_.recent_files = prepend_recent_file(settings_.recent_files, path_text(path));
  save();
  announce(path);
}

}  // namespace tickwell
