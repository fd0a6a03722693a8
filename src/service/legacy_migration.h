// The import of the earlier version's data at the initial load: its state
// file (display settings and one list of tasks) and its checklists folder
// under Documents. Holds no state of its own: it works on the settings it is
// given, and renames files through the service's ServiceEnv.
#pragma once

#include "service/service_env.h"
#include "service/settings_store.h"

namespace tickwell {

class LegacyImport {
 public:
  // `env` and `settings` outlive this object; `settings` has been read.
  LegacyImport(ServiceEnv& env, SettingsStore& settings) : env_(env), settings_(settings) {}

  // The settings it works on.
  const Settings& settings() const { return settings_.settings(); }

  // The three stages below, in order.
  void run();

  // Once (until the settings say the import is complete): takes the legacy
  // state file's display settings, makes its tasks a checklist when there is
  // no checklist file yet (to be opened at this start), keeps a backup of the
  // state file, and writes the settings. Throws std::runtime_error naming
  // the path when the checklist or the settings cannot be written.
  void migrate_state_if_needed();
  // Moves the legacy folder's checklist files into the checklists folder
  // under free names (a copy when a move fails; a file that could only be
  // copied is remembered and not copied again), puts them first in the recent
  // documents and writes the settings. Throws std::runtime_error naming the
  // path when the settings or the list of files brought in cannot be written.
  void move_checklists_to_portable_storage();
  // When the checklists folder holds no checklist: makes one of the tasks
  // of the legacy state's backup (or the state file), and writes the
  // settings. Throws as migrate_state_if_needed does.
  void restore_last_resort_document();

 private:
  ServiceEnv& env_;
  SettingsStore& settings_;
};

}  // namespace tickwell
