// The three-way merge of checklists: what another writer changed in a file
// combined with what this window changed, task by task, by task id.
#pragma once

#include "records/checklist.h"

namespace tickwell {

// What marks a task that keeps the other side's version of a text both sides
// changed: it stands right after the task that keeps ours.
inline constexpr const char* OTHER_VERSION_MARK = "(from elsewhere) ";

struct MergeResult {
  Document document;
  // Tasks whose text both sides changed differently: each gained a marked
  // sibling holding the other side's text.
  int text_conflicts = 0;
};

// Merges two descendants of `base`: `theirs` (the file as another writer left
// it) and `ours` (this window's state). Tasks are matched by id; an id that is
// empty or repeated in a tree is matched by its order of appearance among the
// tasks with that id. The rules, for each task:
// - added on either side: kept, where that side put it;
// - deleted on one side: gone, unless the other side changed its text, done,
//   progress or creation time, moved it to another parent, or kept or added
//   something under it that survives (the task then stays, with only those);
// - moved (another parent or another place among its siblings): where the
//   side that moved it put it, ours when both did; a move that would make a
//   task its own ancestor follows ours;
// - each field changed on one side only: that side's value; changed on both:
//   ours, and for a text a new task with the other side's text (marked with
//   OTHER_VERSION_MARK, a fresh id, no children) right after ours;
// - the name and the creation time follow the same field rule, and the update
//   time is the later of the two sides'.
// A task keeps `collapsed` only while it has children. `ours` is taken over
// (what the merge leaves untouched moves into the result). Never fails.
MergeResult merge_documents(const Document& base, const Document& theirs, Document ours);

}  // namespace tickwell
