// The changes that bring one task tree to another, in the form the program
// applies them to the tree it holds (src/records/task_edits.h): a save then
// carries what changed, not the whole checklist.
//
// Trees are immutable and share untouched branches, so the walk goes down
// only where the two trees hold different objects: work follows the change.
// Edits apply in order, each to the tree the ones before it left:
//   { list: PATH, start, remove, insert: [task records] }  in the children of
//       the task at PATH (the top level for []), `remove` tasks from `start`
//       give way to `insert`;
//   { task: PATH, fields: {...} }  the task at PATH takes these fields.

import { OWN_FIELDS } from './task_fields.js';
import { KEY, plain, same_ends } from './tree.js';

const FIELDS = OWN_FIELDS.map((f) => f.name);

// The edits from the task list `before` to the task list `after`.
export function task_edits(before, after) {
  const edits = [];
  diff_list(before, after, [], edits);
  return edits;
}

function diff_list(a, b, path, edits) {
  if (a === b) return;
  // The same objects at both ends are untouched.
  const { start, end_a, end_b } = same_ends(a, b);
  // Then the same tasks (by key) at both ends of what is left are changed in
  // place; what lies between is replaced.
  let same_start = start;
  while (same_start < end_a && same_start < end_b && a[same_start][KEY] === b[same_start][KEY]) same_start++;
  let same_a = end_a;
  let same_b = end_b;
  while (same_a > same_start && same_b > same_start && a[same_a - 1][KEY] === b[same_b - 1][KEY]) {
    same_a--;
    same_b--;
  }
  if (same_a > same_start || same_b > same_start) {
    edits.push({ list: path, start: same_start, remove: same_a - same_start,
                 insert: plain(b.slice(same_start, same_b)) });
  }
  // After the splice the list has `after`'s places.
  for (let i = start; i < same_start; i++) diff_task(a[i], b[i], path.concat(i), edits);
  for (let i = same_b; i < end_b; i++) diff_task(a[i - same_b + same_a], b[i], path.concat(i), edits);
}

function diff_task(a, b, path, edits) {
  if (a === b) return;
  let fields = null;
  for (const f of FIELDS) {
    if (a[f] !== b[f]) {
      fields = fields || {};
      fields[f] = b[f];
    }
  }
  if (fields) edits.push({ task: path, fields });
  diff_list(a.children, b.children, path, edits);
}
