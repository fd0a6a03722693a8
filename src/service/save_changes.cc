// save_changes: a save that carries only what changed in the page's tree.
#include <stdexcept>
#include <utility>

#include "service/checklist_api.h"

namespace tickwell {

Json ChecklistApi::save_changes(ChangesPayload payload) {
  if (!payload.state_is_object) {
    throw std::runtime_error("save_changes needs the checklist state as a JSON object");
  }
  const Json stale = {{"ok", false}, {"reason", "stale"}};
  const bool held = payload.base ? payload.base == changes_base_ : page_holds_cache_;
  if (!initial_state_cache || !payload.edits || !held) return stale;
  // The edits go onto a copy: a save that fails leaves the held tree as the
  // page's base, for the page to send the same changes again.
  std::vector<Task> tasks = cached_document_->tasks;
  if (!apply_task_edits(tasks, *payload.edits)) return stale;
  payload.state.tasks = std::move(tasks);
  return hand_out_serial(save_payload(std::move(payload.state)));
}

Json ChecklistApi::hand_out_serial(Json result) {
  if (!result.contains("serial")) result["serial"] = hold_serial();
  return result;
}

std::uint64_t ChecklistApi::hold_serial() {
  changes_base_ = ++changes_serial_;
  return *changes_base_;
}

}  // namespace tickwell
