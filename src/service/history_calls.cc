// The page's operations on the current checklist's history.
#include <stdexcept>

#include "service/checklist_api.h"

namespace tickwell {

void ChecklistApi::set_history_clock(ChecklistHistory::Clock clock) {
  history_ = ChecklistHistory(std::move(clock));
}

Json ChecklistApi::list_history() {
  Json entries = Json::array();
  if (!current_document_path || !cached_document_) return entries;
  for (const HistoryEntry& entry : history_.list(*current_document_path, *cached_document_)) {
    entries.push_back(history_entry_to_json(entry));
  }
  return entries;
}

Json ChecklistApi::restore_version(const Json* id) {
  if (id == nullptr || !id->is_string()) {
    throw std::runtime_error("restore_version needs the id of a version that list_history gave");
  }
  if (!current_document_path || !cached_document_) {
    throw std::runtime_error("no checklist is open, so it has no versions to restore");
  }
  return document_to_json(history_.version(*current_document_path, *cached_document_,
                                           id->get_ref<const std::string&>()));
}

}  // namespace tickwell
