// The client state handed to the page: display settings plus the open checklist.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "records/checklist.h"
#include "records/settings.h"

namespace tickwell {

struct ClientState : DisplaySettings {
  // The settings' other keys are always at their defaults: recentFiles [],
  // migrationComplete false, pendingLaunchDocument "".
  bool has_document = false;
  std::string checklist_name;
  std::string document_path;
  std::int64_t document_created_at = 0;
  std::int64_t document_updated_at = 0;
  std::vector<Task> tasks;
  bool operator==(const ClientState&) const = default;
};

ClientState default_client_state();
ClientState build_client_state(const Settings& settings,
                               const std::optional<std::filesystem::path>& path,
                               const std::optional<Document>& document);
// The fifteen keys in order.
Json client_state_to_json(const ClientState& state);
// The same with `tasks` in place of the state's own.
Json client_state_to_json(const ClientState& state, const std::vector<Task>& tasks);
// Compact JSON text of the same (for the script bridge), built directly.
std::string format_client_state_compact(const ClientState& state);
// The same with `tasks` in place of the state's own.
std::string format_client_state_compact(const ClientState& state, const std::vector<Task>& tasks);

}  // namespace tickwell
