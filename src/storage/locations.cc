// The native locations and the preparation (or reset) of storage at start.
#include "storage/locations.h"

#include <stdexcept>
#include <system_error>

#include "storage/paths.h"
#include "storage/temporary_files.h"
#include "storage/tree_removal.h"

namespace tickwell {

fs::path local_app_data_dir() {
  return path_from_text(local_app_data_dir(native_location_facts()));
}
fs::path app_data_dir() { return path_from_text(app_data_dir(native_location_facts())); }
fs::path profile_dir() { return path_from_text(profile_dir(native_location_facts())); }
fs::path settings_path() { return path_from_text(settings_path(native_location_facts())); }
fs::path legacy_state_path() { return path_from_text(legacy_state_path(native_location_facts())); }
fs::path install_root_dir() { return path_from_text(install_root_dir(native_location_facts())); }
fs::path checklist_documents_dir() {
  return path_from_text(checklist_documents_dir(native_location_facts()));
}
fs::path documents_root_dir() {
  return path_from_text(documents_root_dir(native_location_facts()));
}
fs::path legacy_checklist_documents_dir() {
  return path_from_text(legacy_checklist_documents_dir(native_location_facts()));
}
fs::path resource_path(std::initializer_list<std::string_view> components) {
  return path_from_text(resource_path(native_location_facts(), components));
}
bool is_packaged_run() { return native_location_facts().run.packaged; }

void ensure_storage(bool reset_data) {
  const LocationFacts facts = native_location_facts();
  const fs::path app = path_from_text(app_data_dir(facts));
  const fs::path profile = path_from_text(profile_dir(facts));
  const fs::path checklists = path_from_text(checklist_documents_dir(facts));

  if (reset_data) {
    std::vector<std::string> keep = {HISTORY_FOLDER_NAME, MERGED_COPIES_FOLDER_NAME};
    if (checklists.parent_path() == app) keep.push_back(path_text(checklists.filename()));
    // Failures are left alone on purpose: whatever resists removal stays and
    // the start goes on.
    remove_folder_entries_except(app, keep);
  }
  create_folders(profile);
  create_folders(checklists);
  // A run killed while writing left its temporary files here; a run that
  // only reads would otherwise keep them.
  const fs::file_time_type now = fs::file_time_type::clock::now();
  remove_leftover_temporary_files(app, now);
  remove_leftover_temporary_files(checklists, now);
}

}  // namespace tickwell
