// What changed between two versions of a checklist's task tree, counted by
// task id: the summary a version's history shows.
#pragma once

#include <vector>

#include "records/checklist.h"

namespace tickwell {

struct ChecklistChanges {
  int added = 0;    // tasks only in the newer tree
  int removed = 0;  // tasks only in the older tree
  // Tasks in both whose text, done flag, progress or creation time differ,
  // or that moved to another parent.
  int changed = 0;
  // Nothing above counted, yet the trees differ: tasks reordered among the
  // same siblings, or branches folded or unfolded.
  bool rearranged = false;
  bool operator==(const ChecklistChanges&) const = default;
};

// The changes from `before` to `after`. Tasks are matched by id, as the
// merge matches them: an id that is empty or repeated in a tree is matched
// by its order of appearance among the tasks with that id. Never fails.
ChecklistChanges checklist_changes(const std::vector<Task>& before, const std::vector<Task>& after);

}  // namespace tickwell
