/*
 * Keeps the table of page operations and serves both the lookup by name and the list of names from
 * it, so an entry added to the table reaches both.
 */
#include "service/page_operations.h"

namespace tickwell {

const std::vector<PageOperation>& page_operations() {
  using Hands = PageOperation::Hands;
  // Built on the first call and kept until the program ends, so the pointers find_page_operation
  // gives out stay valid. An entry with only a name takes the struct's defaults: it hands nothing
  // and does not save.
  static const std::vector<PageOperation> operations = {
      {"load_state", Hands::state},
      {"load_preview"},
      {"save_state", Hands::nothing, true},
      {"save_changes", Hands::nothing, true},
      {"create_checklist", Hands::state},
      {"rename_checklist", Hands::state},
      {"sync_window_layout"},
      {"refresh_state"},
      {"list_checklists"},
      {"open_checklist", Hands::state},
      {"delete_checklist", Hands::state_if_switched},
      {"search_checklists"},
      {"choose_checklist_file", Hands::state},
      {"document_status"},
      {"save_settings", Hands::nothing, true},
      {"save_as_new_checklist", Hands::state},
      {"list_history"},
      {"restore_version"},
      {"list_dated_tasks"},
      {"set_task_done"},
      {"append_tasks"},
      {"remove_tasks"},
      {"duplicate_checklist"},
      {"add_checklist"},
      {"list_trashed_checklists"},
      {"restore_checklist"},
  };
  return operations;
}

const PageOperation* find_page_operation(std::string_view name) {
  for (const PageOperation& operation : page_operations()) {
    // The whole name must match, case included.
    if (operation.name == name) return &operation;
  }
  return nullptr;
}

std::vector<std::string> page_operation_names() {
  std::vector<std::string> names;
  for (const PageOperation& operation : page_operations()) names.emplace_back(operation.name);
  return names;
}

}  // namespace tickwell
