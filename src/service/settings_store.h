// The settings record the service works with, and the settings file that
// mirrors it after each change; another Tickwell sharing the file keeps what
// it changed. Owns the recent-documents list's announcements as well.
#pragma once

#include <filesystem>
#include <optional>

#include "records/settings.h"
#include "service/service_env.h"

namespace tickwell {

class SettingsStore {
 public:
  // Reads nothing: the settings are the defaults until reload().
  SettingsStore(ServiceEnv& env, std::filesystem::path file);

  const std::filesystem::path& file() const { return file_; }
  Settings& settings() { return settings_; }
  const Settings& settings() const { return settings_; }

  // Reads the file again (load_settings_file: defaults when it is missing or
  // unreadable). Never fails.
  void reload();
  // Writes the settings. When the file was read or written here before,
  // it is read again first, and what another process changed there stays
  // unless this one changed the same setting. Throws std::runtime_error
  // naming the file when it cannot be written.
  void save();
  // Puts `path` first in the recent documents, writes the settings (throws
  // as save does) and announces it (announce).
  void remember_recent(const std::filesystem::path& path);
  // Tells the desktop's recent documents about `path`. Never fails.
  void announce(const std::filesystem::path& path) { env_.announce_recent_document(path); }

 private:
  ServiceEnv& env_;
  std::filesystem::path file_;
  Settings settings_;
  // The settings as the file held them when last read or written here.
  std::optional<Settings> on_disk_;
};

}  // namespace tickwell
