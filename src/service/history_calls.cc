// The page's operations on the current checklist's history.
#include <stdexcept>

#include "service/open_checklist.h"

namespace tickwell {

// With no checklist open the result is an empty array, while restore_version throws in the same
// state.
Json OpenChecklist::list_history() const {
  Json entries = Json::array();
  if (!path_ || !cached_document_) return entries;
  env_.wait_for_background();  // versions still being kept are listed too
  for (const HistoryEntry& entry : history_.list(*path_, *cached_document_)) {
    entries.push_back(history_entry_to_json(entry));
  }
  return entries;
}

Json OpenChecklist::restore_version(const Json* id) const {
  if (id == nullptr || !id->is_string()) {
    throw std::runtime_error("restore_version needs the id of a version that list_history gave");
  }
  if (!path_ || !cached_document_) {
    throw std::runtime_error("no checklist is open, so it has no versions to restore");
  }
  // Waiting first lets a version that is still being kept be found by its id. The version is only
  // returned as JSON: cached_document_ is not replaced here.
  env_.wait_for_background();
  return document_to_json(
      history_.version(*path_, *cached_document_, id->get_ref<const std::string&>()));
}

}  // namespace tickwell
