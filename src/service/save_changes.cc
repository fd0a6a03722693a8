// save_changes: a save that carries only what changed in the page's tree.
#include <stdexcept>
#include <utility>

#include "service/open_checklist.h"

namespace tickwell {

Json OpenChecklist::save_changes(ChangesPayload payload) {
  if (!payload.state_is_object) {
    throw std::runtime_error("save_changes needs the checklist state as a JSON object");
  }
  const Json stale = {{"ok", false}, {"reason", "stale"}};
  // A revision beyond those handed out names no tree held.
  const std::optional<std::int64_t> revision =
      payload.base
          ? std::optional<std::int64_t>(*payload.base <= static_cast<std::uint64_t>(INT64_MAX)
                                            ? static_cast<std::int64_t>(*payload.base)
                                            : -1)
          : std::nullopt;
  if (!state_ || !payload.edits || !revisions_.page_holds_held(revision)) return stale;
  // The edits go onto a copy: a save that fails leaves the held tree as the
  // page's base, for the page to send the same changes again.
  std::vector<Task> tasks = cached_document_->tasks;
  if (!apply_task_edits(tasks, *payload.edits)) return stale;
  payload.state.tasks = std::move(tasks);
  Json result = save(std::move(payload.state));
  // A state sent back carries its own revision; otherwise the tree held is
  // the page's, named for its next changes.
  if (!result.contains("revision")) result["revision"] = revisions_.name_held();
  return result;
}

}  // namespace tickwell
