// Edits of many branches at once, each made in one walk of the tree (so that
// ticking every task of a long list costs one pass, not one per task). Each
// takes `keys`, a Set of the keys of the tasks to change, none of them below
// another (selection.js: top_most_keys), and returns new roots sharing what
// did not change, the completion rule applied on the way up as tree.js does.

import { KEY, adopt, completion, is_done, new_id, set_branch } from './tree.js';
import { repeated_text } from './task_tokens.js';

// `n` with its done taken from its subtasks when it has any.
function settled(n) {
  if (!n.children.length) return n;
  const done = is_done(n);
  return n.done === done ? n : { ...n, done };
}

// Replaces each task with a key in `keys` by fn(task) (not looking below it);
// a task above one replaced gets its new children and its completion.
export function map_branches(roots, keys, fn) {
  let left = keys.size;
  const walk = (list) => {
    let out = null;
    for (let i = 0; i < list.length && left > 0; i++) {
      const n = list[i];
      let next = n;
      if (keys.has(n[KEY])) {
        left--;
        next = settled(fn(n));
      } else if (n.children.length) {
        const children = walk(n.children);
        if (children !== n.children) next = settled({ ...n, children });
      }
      if (next !== n) {
        if (out === null) out = list.slice();
        out[i] = next;
      }
    }
    return out || list;
  };
  return keys.size ? walk(roots) : roots;
}

// Leaves out the tasks with a key in `keys`, with their subtasks.
export function remove_branches(roots, keys) {
  const walk = (list) => {
    let out = null;
    for (let i = 0; i < list.length; i++) {
      const n = list[i];
      let next = n;
      if (keys.has(n[KEY])) next = null;
      else if (n.children.length) {
        const children = walk(n.children);
        if (children !== n.children) {
          next = settled({ ...n, children, collapsed: children.length ? n.collapsed : false });
        }
      }
      if (next !== n && out === null) out = list.slice(0, i);
      if (out !== null && next !== null) out.push(next);
    }
    return out || list;
  };
  return walk(roots);
}

// Whether every task of `nodes` is done (tick or untick them together).
export const all_done = (nodes) => nodes.every(is_done);

// Ticks the branches (`done` true) or unticks them. A repeating task ticked
// moves on to its next day instead, its branch unticked, as ticking it alone
// does; `today` is the day it is ticked on.
export function set_done_many(roots, keys, done, today) {
  return map_branches(roots, keys, (n) => {
    if (!done || is_done(n)) return set_branch(n, done);
    // Only a text with a repeat can move on (a quick look spares reading
    // every text's tokens when thousands are ticked).
    const next = n.text.includes('rec:') ? repeated_text(n.text, today) : null;
    return next === null ? set_branch(n, true) : set_branch({ ...n, text: next }, false);
  });
}

// Sets each task's progress as tree.set_progress does; `progress` is a
// number, or a function of the task giving one.
export function set_progress_many(roots, keys, progress) {
  return map_branches(roots, keys, (n) => {
    const p = Math.min(100, Math.max(0, Math.round(typeof progress === 'function' ? progress(n) : progress)));
    if (n.children.length) {
      if (p === 100) return set_branch(n, true);
      return is_done(n) ? set_branch(n, false) : n;
    }
    return n.progress === p && n.done === (p === 100) ? n : { ...n, progress: p, done: p === 100 };
  });
}

// Progress one tenth up (+1) or down (-1) from each task's own completion.
export const stepped = (step) => (n) => (step > 0
  ? Math.min(100, Math.floor(completion(n) / 10) * 10 + 10)
  : Math.max(0, Math.ceil(completion(n) / 10) * 10 - 10));

// Clears ticks and progress in the branches.
export function reset_many(roots, keys) {
  const clear = (n) => {
    let children = n.children;
    for (let i = 0; i < n.children.length; i++) {
      const c = clear(n.children[i]);
      if (c === n.children[i]) continue;
      if (children === n.children) children = n.children.slice();
      children[i] = c;
    }
    if (!n.done && n.progress === 0 && children === n.children) return n;
    return { ...n, done: false, progress: 0, children };
  };
  return map_branches(roots, keys, clear);
}

// Folds (true) or unfolds (false) the tasks that have subtasks.
export function set_collapsed_many(roots, keys, collapsed) {
  return map_branches(roots, keys, (n) => (n.children.length && n.collapsed !== collapsed ? { ...n, collapsed } : n));
}

// Copies of the branches `nodes` as new tasks: new ids and keys, everything
// else (texts, ticks, progress, creation times, folding) as it is.
export function copy_branches(nodes) {
  const copy = (n) => ({ ...n, id: new_id(), children: n.children.map(copy) });
  return adopt(nodes.map(copy));
}

// The ids of `tasks` (and their subtasks) that `roots` holds too: one walk of
// `roots` looking each id up among the few pasted, not a set of every id.
function taken_ids(tasks, roots) {
  const wanted = new Set();
  const gather = (list) => {
    for (const n of list) {
      wanted.add(n.id);
      if (n.children.length) gather(n.children);
    }
  };
  gather(tasks);
  const taken = new Set();
  const walk = (list) => {
    for (const n of list) {
      if (wanted.has(n.id)) taken.add(n.id);
      if (n.children.length) walk(n.children);
    }
  };
  walk(roots);
  return taken;
}

// `tasks` (records with keys, as tree.adopt gives them) to go into the tree
// `roots`: a new id on each whose id is empty, or taken in `roots`, or met
// earlier in `tasks`; the others keep theirs.
export function fresh_ids(tasks, roots) {
  const taken = taken_ids(tasks, roots);
  const seen = new Set();
  const used = (id) => taken.has(id) || seen.has(id);
  const renew = (list) => list.map((n) => {
    const children = n.children.length ? renew(n.children) : n.children;
    let id = n.id;
    if (!id || used(id)) {
      do id = new_id(); while (used(id));
    }
    seen.add(id);
    return id === n.id && children === n.children ? n : { ...n, id, children };
  });
  return renew(tasks);
}
