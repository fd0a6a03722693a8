// The client state handed to the page.
#include "records/client_state.h"

#include "records/json_writer.h"

namespace tickwell {

namespace {

void append_bool(std::string& out, const char* key, bool value) {
  out.append(key);
  out.append(value ? "true" : "false");
}

void append_compact_task(std::string& out, const Task& task) {
  out.append("{\"id\":");
  detail::append_compact_string(out, task.id);
  out.append(",\"text\":");
  detail::append_compact_string(out, task.text);
  append_bool(out, ",\"done\":", task.done);
  out.append(",\"progress\":");
  detail::append_integer(out, task.progress);
  out.append(",\"created_at\":");
  detail::append_integer(out, task.created_at);
  append_bool(out, ",\"collapsed\":", task.collapsed);
  out.append(",\"children\":[");
  bool first = true;
  for (const Task& child : task.children) {
    if (!first) out.push_back(',');
    first = false;
    append_compact_task(out, child);
  }
  out.append("]}");
}

}  // namespace

ClientState default_client_state() { return ClientState{}; }

ClientState build_client_state(const Settings& settings,
                               const std::optional<std::filesystem::path>& path,
                               const std::optional<Document>& document) {
  ClientState state = default_client_state();
  state.theme = settings.theme;
  state.focus_mode = settings.focus_mode;
  state.show_shortcuts = settings.show_shortcuts;
  state.show_status = settings.show_status;
  state.status_theme = settings.status_theme;
  state.welcome_hint_shown = settings.welcome_hint_shown;
  if (path && document) {
    state.has_document = true;
    state.checklist_name = document->name;
    state.document_path = path->string();
    state.document_created_at = document->created_at;
    state.document_updated_at = document->updated_at;
    state.tasks = document->tasks;
  }
  return state;
}

Json client_state_to_json(const ClientState& state) {
  Json tasks = Json::array();
  for (const Task& task : state.tasks) tasks.push_back(task_to_json(task));
  Json out = Json::object();
  out["theme"] = state.theme;
  out["focusMode"] = state.focus_mode;
  out["showShortcuts"] = state.show_shortcuts;
  out["showStatus"] = state.show_status;
  out["statusTheme"] = state.status_theme;
  out["welcomeHintShown"] = state.welcome_hint_shown;
  out["recentFiles"] = Json::array();
  out["migrationComplete"] = false;
  out["pendingLaunchDocument"] = "";
  out["hasDocument"] = state.has_document;
  out["checklistName"] = state.checklist_name;
  out["documentPath"] = state.document_path;
  out["documentCreatedAt"] = state.document_created_at;
  out["documentUpdatedAt"] = state.document_updated_at;
  out["tasks"] = std::move(tasks);
  return out;
}

std::string format_client_state_compact(const ClientState& state) {
  std::string out;
  out.reserve(512 + state.tasks.size() * 160);
  out.append("{\"theme\":");
  detail::append_compact_string(out, state.theme);
  append_bool(out, ",\"focusMode\":", state.focus_mode);
  append_bool(out, ",\"showShortcuts\":", state.show_shortcuts);
  append_bool(out, ",\"showStatus\":", state.show_status);
  out.append(",\"statusTheme\":");
  detail::append_compact_string(out, state.status_theme);
  append_bool(out, ",\"welcomeHintShown\":", state.welcome_hint_shown);
  out.append(",\"recentFiles\":[],\"migrationComplete\":false,\"pendingLaunchDocument\":\"\"");
  append_bool(out, ",\"hasDocument\":", state.has_document);
  out.append(",\"checklistName\":");
  detail::append_compact_string(out, state.checklist_name);
  out.append(",\"documentPath\":");
  detail::append_compact_string(out, state.document_path);
  out.append(",\"documentCreatedAt\":");
  detail::append_integer(out, state.document_created_at);
  out.append(",\"documentUpdatedAt\":");
  detail::append_integer(out, state.document_updated_at);
  out.append(",\"tasks\":[");
  bool first = true;
  for (const Task& task : state.tasks) {
    if (!first) out.push_back(',');
    first = false;
    append_compact_task(out, task);
  }
  out.append("]}");
  return out;
}

}  // namespace tickwell
