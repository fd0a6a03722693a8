// Settings written by two Tickwell processes that share one data folder.
#include "records/settings_merge.h"

#include <algorithm>

namespace tickwell {

namespace {

// `field` is a member of Settings or of the display settings it holds.
template <typename Owner, typename T>
void keep_if_changed(T Owner::*field, const Settings& base, const Settings& ours,
                     Settings& result) {
  if (ours.*field != base.*field) result.*field = ours.*field;
}

}  // namespace

Settings merge_settings(const Settings& base, const Settings& disk, const Settings& ours) {
  Settings result = disk;
  keep_if_changed(&Settings::theme, base, ours, result);
  keep_if_changed(&Settings::focus_mode, base, ours, result);
  keep_if_changed(&Settings::show_shortcuts, base, ours, result);
  keep_if_changed(&Settings::show_status, base, ours, result);
  keep_if_changed(&Settings::status_theme, base, ours, result);
  keep_if_changed(&Settings::welcome_hint_shown, base, ours, result);
  keep_if_changed(&Settings::migration_complete, base, ours, result);
  keep_if_changed(&Settings::pending_launch_document, base, ours, result);
  if (ours.recent_files != base.recent_files && !ours.recent_files.empty()) {
    const std::vector<std::string>& list = ours.recent_files;
    // Ours is the entries put in front here, then base's in base's order.
    auto base_index = [&](const std::string& entry) {
      return std::find(base.recent_files.begin(), base.recent_files.end(), entry) -
             base.recent_files.begin();
    };
    std::size_t front = list.size();
    while (front > 0 &&
           base_index(list[front - 1]) < static_cast<std::ptrdiff_t>(base.recent_files.size()) &&
           (front == list.size() || base_index(list[front - 1]) < base_index(list[front]))) {
      --front;
    }
    Json entries = Json::array();
    for (std::size_t i = 0; i < front; ++i) entries.push_back(list[i]);
    for (const std::string& entry : disk.recent_files) entries.push_back(entry);
    for (std::size_t i = front; i < list.size(); ++i) entries.push_back(list[i]);
    result.recent_files = normalize_recent_files(entries);
  }
  return result;
}

}  // namespace tickwell
