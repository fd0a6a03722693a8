// The task record's fields, listed once for the page, in the order of a
// file: what a new task holds, how a record from elsewhere is checked and
// repaired, and which fields a save's edits carry all follow from this table.
// The program's table is TASK_FIELDS in src/records/record_fields.h; a test
// (ui/tests/logic/task_fields.test.js) keeps the two the same. `content`: part
// of what a task says rather than how it is shown (a change to it counts as a
// change in the history).
//
// The fake bridge of the tests loads this file as a plain script (its
// `export`s dropped), so it holds declarations only.

export const TASK_FIELDS = Object.freeze([
  { name: 'id', kind: 'text', content: false },
  { name: 'text', kind: 'text', content: true },
  { name: 'done', kind: 'flag', content: true },
  { name: 'progress', kind: 'percent', content: true },
  { name: 'created_at', kind: 'time', content: true },
  { name: 'collapsed', kind: 'folded', content: false },
  { name: 'children', kind: 'tasks', content: false },
].map(Object.freeze));

// Per kind: the value of a blank task, whether a value is already what the
// program gives (`children`: the task's subtasks), and the value the page
// keeps of one that is not. A `tasks` field is walked by the tree itself.
export const FIELD_KINDS = Object.freeze({
  text: {
    blank: () => '',
    sound: (v) => typeof v === 'string',
    repair: (v) => (typeof v === 'string' ? v : ''),
  },
  flag: {
    blank: () => false,
    sound: (v) => typeof v === 'boolean',
    repair: (v) => v === true,
  },
  // A flag that only a task with subtasks can hold.
  folded: {
    blank: () => false,
    sound: (v, children) => v === false || (v === true && children.length > 0),
    repair: (v, children) => v === true && children.length > 0,
  },
  percent: {
    blank: () => 0,
    sound: (v) => Number.isInteger(v) && v >= 0 && v <= 100,
    repair: (v) => (Number.isInteger(v) ? Math.min(100, Math.max(0, v)) : 0),
  },
  time: {
    blank: () => 0,
    sound: (v) => Number.isInteger(v) && v >= 0,
    repair: (v) => (Number.isInteger(v) && v >= 0 ? v : 0),
  },
  tasks: {
    blank: () => [],
  },
});

// The task's own fields: all but its subtasks, the ones an edit of a task sets.
export const OWN_FIELDS = Object.freeze(TASK_FIELDS.filter((f) => f.kind !== 'tasks'));

// Whether task record `t`, its subtasks `children` already taken in, holds
// each own field as its kind's `sound` finds it. Written out field by field
// because taking in a large checklist asks it of every task, and a loop over
// the table costs several times as much; a test keeps it in step with the
// table.
export function is_sound_task(t, children) {
  return typeof t.id === 'string' && typeof t.text === 'string' && typeof t.done === 'boolean' &&
    Number.isInteger(t.progress) && t.progress >= 0 && t.progress <= 100 &&
    Number.isInteger(t.created_at) && t.created_at >= 0 &&
    (t.collapsed === false || (t.collapsed === true && children.length > 0));
}
