// Sorting tasks: the subtasks of a branch, or the whole list, at every level,
// by one of the ORDERS. Sorts are stable: tasks that compare equal keep their
// order. A list already in order stays the same object, so that sorting a
// sorted list is no change.

import { is_done, locate, node_at } from './tree.js';
import { read_task_tokens } from './task_tokens.js';

// Accent- and case-insensitive, numbers by value ("Item 2" before "Item 10"),
// in the language of the page.
const collator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });

// Each order: its label, and the sort key of a task; keys compare with
// `compare`. A task without what an order sorts by (no due day, no
// priority) goes after those with it.
export const ORDERS = {
  az: {
    label: 'A–Z',
    key: (n) => n.text,
    compare: (a, b) => collator.compare(a, b),
  },
  open_first: {
    label: 'Open first',
    key: (n) => (is_done(n) ? 1 : 0),
    compare: (a, b) => a - b,
  },
  due: {
    label: 'By due date',
    key: (n) => {
      const t = read_task_tokens(n.text);
      return t.due === null ? '\uffff' : `${t.due}T${t.due_time || '99:99'}`;
    },
    compare: (a, b) => (a < b ? -1 : a > b ? 1 : 0),
  },
  priority: {
    label: 'By priority',
    key: (n) => read_task_tokens(n.text).priority || '\uffff',
    compare: (a, b) => (a < b ? -1 : a > b ? 1 : 0),
  },
};

// `list` and the lists below it sorted by `order` (a name in ORDERS).
export function sort_list(list, order) {
  const o = ORDERS[order];
  if (!o) throw new Error(`No sort order ${order}`);
  const walk = (tasks) => {
    let changed = false;
    const kids = tasks.map((n) => {
      if (!n.children.length) return n;
      const children = walk(n.children);
      if (children === n.children) return n;
      changed = true;
      return { ...n, children };
    });
    if (kids.length < 2) return changed ? kids : tasks;
    const keyed = kids.map((n, i) => ({ n, i, k: o.key(n) }));
    keyed.sort((a, b) => o.compare(a.k, b.k) || a.i - b.i);
    if (keyed.some((e, i) => e.i !== i)) changed = true;
    return changed ? keyed.map((e) => e.n) : tasks;
  };
  return walk(list);
}

// `roots` with the subtasks of the task `key` sorted (null: the whole list).
// Sorting moves no task out of its parent, so ticks and folding stay as they
// are everywhere.
export function sort_branch(roots, key, order) {
  if (key === null) return sort_list(roots, order);
  const path = locate(roots, key);
  if (!path) return roots;
  const n = node_at(roots, path);
  const children = sort_list(n.children, order);
  if (children === n.children) return roots;
  const rebuild = (list, depth) => {
    const copy = list.slice();
    const i = path[depth];
    copy[i] = depth === path.length - 1 ? { ...list[i], children } : { ...list[i], children: rebuild(list[i].children, depth + 1) };
    return copy;
  };
  return rebuild(roots, 0);
}
