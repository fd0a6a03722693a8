// The script bridge's way in: a page operation by name, with the JSON text
// of its argument array, answered with compact JSON text.
#include <stdexcept>
#include <string>

#include "records/json_writer.h"
#include "records/read_problems.h"
#include "records/save_payload.h"
#include "service/checklist_api.h"

namespace tickwell {

namespace {

// A call whose argument text could not be read: says why when it is more
// than garbled text, so that a tree nested too deeply is named as such.
[[noreturn]] void fail_not_array(std::string_view operation, std::string_view arguments_json) {
  const std::string problem = operation == "save_changes" ? change_arguments_problem(arguments_json)
                                                          : call_arguments_problem(arguments_json);
  std::string what = "are not a JSON array";
  if (problem.starts_with("it is ") && !problem.starts_with("it is not valid JSON")) {
    what = "are " + problem.substr(6);
  }
  throw std::runtime_error("the arguments of " + std::string(operation) + " " + what);
}

// Whether the first element of a valid JSON array text is an object.
bool first_argument_is_object(std::string_view arguments_json) {
  bool inside = false;
  for (const char c : arguments_json) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (!inside && c == '[') {
      inside = true;
      continue;
    }
    return inside && c == '{';
  }
  return false;
}

}  // namespace

std::string ChecklistApi::call(std::string_view operation, std::string_view arguments_json) {
  if (operation == "save_state") {
    // The state can hold a whole checklist: it is read straight into records.
    std::optional<SavePayload> payload = parse_save_arguments(arguments_json);
    if (!payload) fail_not_array(operation, arguments_json);
    if (!first_argument_is_object(arguments_json)) {
      throw std::runtime_error("save_state needs the checklist state as a JSON object");
    }
    return save_payload(std::move(*payload)).dump();
  }

  if (operation == "save_changes") {
    std::optional<ChangesPayload> payload = parse_change_arguments(arguments_json);
    if (!payload) fail_not_array(operation, arguments_json);
    return save_changes(std::move(*payload)).dump();
  }

  const std::optional<Json> arguments = parse_call_arguments(arguments_json);
  if (!arguments || !arguments->is_array()) fail_not_array(operation, arguments_json);
  // An argument the page leaves out is absent, and its default applies.
  auto argument = [&](size_t index) -> const Json* {
    return index < arguments->size() ? &(*arguments)[index] : nullptr;
  };
  if (operation == "load_state") {
    load_state_cache();
    return format_cached_state();
  }
  if (operation == "load_preview") return format_client_state_compact(load_preview(argument(0)));
  if (operation == "create_checklist") {
    const ClientState& state = create_checklist(argument(0));
    page_took_cache();
    return format_client_state_compact(state);
  }
  if (operation == "rename_checklist") {
    const ClientState& state = rename_checklist(argument(0), argument(1));
    page_took_cache();
    return format_client_state_compact(state);
  }
  if (operation == "sync_window_layout") return sync_window_layout(argument(0)).dump();
  if (operation == "open_checklist") {
    const ClientState state = open_checklist(argument(0));
    page_took_cache();
    return format_client_state_compact(state);
  }
  if (operation == "delete_checklist") {
    // The page takes the state only when the current checklist went; after
    // another one it keeps the tree it holds, and its base stays as it was.
    const std::optional<std::filesystem::path> before = current_document_path;
    const ClientState state = delete_checklist(argument(0));
    if (current_document_path != before) page_took_cache();
    return format_client_state_compact(state);
  }
  if (operation == "choose_checklist_file") {
    const std::optional<ClientState> chosen = choose_checklist_file();
    if (!chosen) return "null";
    page_took_cache();
    return format_client_state_compact(*chosen);
  }
  if (operation == "document_status") return document_status().dump();
  if (operation == "save_as_new_checklist") {
    const ClientState state = save_as_new_checklist();
    page_took_cache();
    return format_client_state_compact(state);
  }
  if (operation == "save_settings") {
    static const Json absent;
    return save_settings(argument(0) != nullptr ? *argument(0) : absent).dump();
  }
  // Task texts may hold lone surrogates: the compact writer escapes them.
  std::string text;
  if (operation == "list_checklists") {
    detail::append_compact(text, checklist_summaries_to_json(list_checklists()));
    return text;
  }
  if (operation == "search_checklists") {
    detail::append_compact(text, task_matches_to_json(search_checklists(argument(0))));
    return text;
  }
  if (operation == "refresh_state") return refresh_state().dump();
  if (operation == "list_history") return list_history().dump();
  if (operation == "restore_version") return restore_version(argument(0)).dump();
  throw std::runtime_error("unknown operation " + std::string(operation));
}

}  // namespace tickwell
