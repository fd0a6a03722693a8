// ChecklistApi: the one object the page works through (initial load, save,
// create, rename, window layout), plus the import of the earlier version's data.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/host_window.h"
#include "records/client_state.h"
#include "records/record_file.h"
#include "records/settings.h"

namespace tickwell {

inline constexpr int COMPACT_WIDTH = 540;
inline constexpr int EXPANDED_WIDTH = 1080;
inline constexpr int DEFAULT_HEIGHT = 920;
inline constexpr int MIN_WIDTH = 380;
inline constexpr int MIN_HEIGHT = 560;

class ChecklistApi {
 public:
  ChecklistApi(std::filesystem::path settings_file,
               std::optional<std::filesystem::path> requested_document, bool start_new_checklist);

  void bind_window(HostWindow* window);

  // Page operations. nullptr stands for an argument the page left out.
  ClientState load_state();
  Json save_state(const Json& state);                   // {"ok": true}
  ClientState create_checklist(const Json* name = nullptr);
  ClientState rename_checklist(const Json* name, const Json* state = nullptr);
  Json sync_window_layout(const Json* show_shortcuts);  // {"ok": true|false}

  // Runs the page operation `operation` with `arguments_json`, the text of a
  // JSON array of its arguments (missing trailing ones are absent), and returns
  // the result as compact JSON text. Throws std::exception with a message for
  // the page when the operation fails or is unknown.
  std::string call(std::string_view operation, std::string_view arguments_json);

  // ... internal operations and fields as the service needs them.
};

}  // namespace tickwell
