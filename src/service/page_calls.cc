// The script bridge's way in: a page operation by name, with the JSON text
// of its argument array, answered with compact JSON text.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "records/json_writer.h"
#include "records/read_problems.h"
#include "records/save_payload.h"
#include "service/checklist_api.h"
#include "service/page_operations.h"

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

// Every page operation's answer, by name (page_operations.h lists them and
// says which hand the page the state; call() sees to that).
std::string ChecklistApi::call(std::string_view operation, std::string_view arguments_json) {
  const PageOperation* known = find_page_operation(operation);
  if (known == nullptr) throw std::runtime_error("unknown operation " + std::string(operation));
  const std::optional<std::filesystem::path> before = open_.path();
  std::string answer = answer_call(operation, arguments_json);
  switch (known->hands) {
    case PageOperation::Hands::state:
      if (answer != "null") open_.page_took_state();  // null: nothing was chosen
      break;
    case PageOperation::Hands::state_if_switched:
      // After another checklist the page keeps the tree it holds, and its
      // base stays as it was.
      if (open_.path() != before) open_.page_took_state();
      break;
    case PageOperation::Hands::nothing:
      break;
  }
  return answer;
}

std::string ChecklistApi::answer_call(std::string_view operation, std::string_view arguments_json) {
  using Arguments = std::vector<const Json*>;  // an argument the page left out is nullptr
  using Answer = std::string (*)(ChecklistApi&, const Arguments&);
  static const std::pair<std::string_view, Answer> ANSWERS[] = {
      {"load_state",
       [](ChecklistApi& api, const Arguments&) {
         api.load_state_cache();
         return api.open_.state_text();
       }},
      {"load_preview",
       [](ChecklistApi& api, const Arguments& a) {
         return format_client_state_compact(api.load_preview(a[0]));
       }},
      {"create_checklist",
       [](ChecklistApi& api, const Arguments& a) {
         return format_client_state_compact(api.create_checklist(a[0]));
       }},
      {"rename_checklist",
       [](ChecklistApi& api, const Arguments& a) {
         return format_client_state_compact(api.rename_checklist(a[0], a[1]));
       }},
      {"sync_window_layout",
       [](ChecklistApi& api, const Arguments& a) { return api.sync_window_layout(a[0]).dump(); }},
      {"open_checklist",
       [](ChecklistApi& api, const Arguments& a) {
         return format_client_state_compact(api.open_checklist(a[0]));
       }},
      {"delete_checklist",
       [](ChecklistApi& api, const Arguments& a) {
         return format_client_state_compact(api.delete_checklist(a[0]));
       }},
      {"choose_checklist_file",
       [](ChecklistApi& api, const Arguments&) -> std::string {
         const std::optional<ClientState> chosen = api.choose_checklist_file();
         return chosen ? format_client_state_compact(*chosen) : "null";
       }},
      {"document_status",
       [](ChecklistApi& api, const Arguments&) { return api.document_status().dump(); }},
      {"save_as_new_checklist",
       [](ChecklistApi& api, const Arguments&) {
         return format_client_state_compact(api.save_as_new_checklist());
       }},
      {"save_settings",
       [](ChecklistApi& api, const Arguments& a) {
         static const Json absent;
         return api.save_settings(a[0] != nullptr ? *a[0] : absent).dump();
       }},
      // Task texts may hold lone surrogates: the compact writer escapes them.
      {"list_checklists",
       [](ChecklistApi& api, const Arguments&) {
         std::string text;
         detail::append_compact(text, checklist_summaries_to_json(api.list_checklists()));
         return text;
       }},
      {"search_checklists",
       [](ChecklistApi& api, const Arguments& a) {
         std::string text;
         detail::append_compact(text, task_matches_to_json(api.search_checklists(a[0])));
         return text;
       }},
      {"list_dated_tasks",
       [](ChecklistApi& api, const Arguments&) {
         return dated_tasks_text(api.list_dated_tasks());
       }},
      {"set_task_done",
       [](ChecklistApi& api, const Arguments& a) {
         return api.set_task_done(a[0], a[1], a[2]).dump();
       }},
      {"append_tasks",
       [](ChecklistApi& api, const Arguments& a) { return api.append_tasks(a[0], a[1]).dump(); }},
      {"remove_tasks",
       [](ChecklistApi& api, const Arguments& a) { return api.remove_tasks(a[0], a[1]).dump(); }},
      {"duplicate_checklist",
       [](ChecklistApi& api, const Arguments& a) {
         return api.duplicate_checklist(a[0], a[1]).dump();
       }},
      {"add_checklist",
       [](ChecklistApi& api, const Arguments& a) { return api.add_checklist(a[0]).dump(); }},
      {"list_trashed_checklists",
       [](ChecklistApi& api, const Arguments&) {
         Json list = Json::array();
         for (const TrashedFile& file : api.list_trashed_checklists()) {
           list.push_back({{"path", path_text(file.original)},
                           {"name", path_text(file.original.stem())},
                           {"deletedAt", file.deleted_at_ms}});
         }
         std::string text;
         detail::append_compact(text, list);
         return text;
       }},
      {"restore_checklist",
       [](ChecklistApi& api, const Arguments& a) { return api.restore_checklist(a[0]).dump(); }},
      {"refresh_state",
       [](ChecklistApi& api, const Arguments&) { return api.refresh_state().dump(); }},
      {"list_history",
       [](ChecklistApi& api, const Arguments&) { return api.list_history().dump(); }},
      {"restore_version",
       [](ChecklistApi& api, const Arguments& a) { return api.restore_version(a[0]).dump(); }},
  };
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

  const std::optional<Json> parsed = parse_call_arguments(arguments_json);
  if (!parsed || !parsed->is_array()) fail_not_array(operation, arguments_json);
  // An argument the page leaves out is absent, and its default applies.
  Arguments arguments(3, nullptr);
  for (std::size_t i = 0; i < parsed->size() && i < arguments.size(); ++i) {
    arguments[i] = &(*parsed)[i];
  }
  for (const auto& [name, answer] : ANSWERS) {
    if (name == operation) return answer(*this, arguments);
  }
  throw std::runtime_error("unknown operation " + std::string(operation));
}

}  // namespace tickwell
