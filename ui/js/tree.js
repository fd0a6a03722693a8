import { fold_loose } from './fuzzy.js';
import { filter_matches, parse_filter } from './filter_query.js';
import { local_day } from './task_tokens.js';

// The task tree as immutable values: every operation returns new roots and
// shares the untouched branches with the old ones, so undo keeps old roots
// and subtree figures are cached per task object.

import { FIELD_KINDS, is_sound_task, TASK_FIELDS } from './task_fields.js';

// Each task object carries a page-only key under a symbol: JSON and the
// structured clone leave it out, so it never reaches a checklist file, and
// it follows a task through edits even when stored ids are empty or repeated.
export const KEY = Symbol('tickwell.key');

let next_key = 1;

const ID_ALPHABET = 'abcdefghijklmnopqrstuvwxyz0123456789';

export function new_id() {
  const bytes = new Uint8Array(12);
  globalThis.crypto.getRandomValues(bytes);
  let id = '';
  // 252 is the largest multiple of 36 below 256: rejecting above it keeps
  // every character equally likely.
  for (let i = 0; i < bytes.length; i++) {
    let b = bytes[i];
    while (b >= 252) b = globalThis.crypto.getRandomValues(new Uint8Array(1))[0];
    id += ID_ALPHABET[b % 36];
  }
  return id;
}

export function new_task(text = '', now = Date.now()) {
  const task = {};
  for (const f of TASK_FIELDS) task[f.name] = FIELD_KINDS[f.kind].blank();
  Object.assign(task, { id: new_id(), text, created_at: now });
  task[KEY] = next_key++;
  return task;
}


// Takes tasks received from the program, giving each a key. The program has
// sanitised them, so each record, and each list of them, is kept as it came
// (no copy of a large checklist); one with a field out of shape (a hand-made
// state) is copied with the record's defaults, so the page never trips over
// it, and what is not a record is left out.
export function adopt(tasks) {
  if (!Array.isArray(tasks)) return [];
  let out = null; // a new list, once one task differs from what came
  for (let i = 0; i < tasks.length; i++) {
    const t = tasks[i];
    const kept = adopt_task(t);
    if (kept === t && out === null) continue;
    if (out === null) out = tasks.slice(0, i);
    if (kept) out.push(kept);
  }
  return out || tasks;
}

function adopt_task(t) {
  if (!t || typeof t !== 'object') return null;
  const listed = Array.isArray(t.children);
  const children = listed && t.children.length === 0 ? t.children : adopt(t.children);
  const sound = listed && children === t.children && is_sound_task(t, children);
  if (sound && !Object.isFrozen(t)) {
    t[KEY] = next_key++;
    return t;
  }
  const task = {};
  for (const f of TASK_FIELDS) {
    task[f.name] = f.kind === 'tasks' ? children : FIELD_KINDS[f.kind].repair(t[f.name], children);
  }
  task[KEY] = next_key++;
  return task;
}

// The key of the first task in tree order whose id is `id`; null when none.
export function find_id(roots, id) {
  for (const t of roots) {
    if (t.id === id) return t[KEY];
    const found = find_id(t.children, id);
    if (found !== null) return found;
  }
  return null;
}

// Every function here that finds a task by its key takes, last, a `hint`:
// where the task is likely to be, tried before a walk of the tree. It is a
// function of a key giving a path or null (the page's rows know the paths
// of the tasks they show); a path it gives counts only when it leads to
// that task. with_hint(hint) gives these functions with the hint in place.
const no_hint = () => null;

function hinted(roots, key, hint) {
  const path = hint(key);
  return path && node_at(roots, path)?.[KEY] === key ? path : null;
}

// Path of the task with `key`, as child indexes from the roots; null when absent.
export function locate(roots, key, hint = no_hint) {
  const known = hinted(roots, key, hint);
  if (known) return known;
  const path = [];
  const walk = (list) => {
    for (let i = 0; i < list.length; i++) {
      path.push(i);
      if (list[i][KEY] === key) return true;
      if (list[i].children.length && walk(list[i].children)) return true;
      path.pop();
    }
    return false;
  };
  return walk(roots) ? path : null;
}

export function node_at(roots, path) {
  let list = roots;
  let node = null;
  for (const i of path) {
    node = list[i];
    if (!node) return null;
    list = node.children;
  }
  return node;
}

// Replaces the list of children at `parent_path` ([] for the roots) with
// fn(list), copying only the tasks on the way down. Each task copied takes
// the done of the completion rule (is_done): ticking the last open subtask
// ticks its parent, an open one added or unticked unticks every task above.
function update_list(roots, parent_path, fn) {
  if (parent_path.length === 0) return fn(roots);
  const [i, ...rest] = parent_path;
  const copy = roots.slice();
  const node = copy[i];
  const children = update_list(node.children, rest, fn);
  const c = list_counts(children, node.children);
  copy[i] = { ...node, children, collapsed: children.length ? node.collapsed : false,
              done: children.length ? c.done === c.total : node.done };
  return copy;
}

function update_node(roots, path, fn) {
  const parent = path.slice(0, -1);
  const i = path[path.length - 1];
  return update_list(roots, parent, (list) => {
    const copy = list.slice();
    copy[i] = settled(fn(copy[i]));
    return copy;
  });
}

// `n` with the done of the completion rule when it has subtasks.
function settled(n) {
  if (!n.children.length) return n;
  const done = is_done(n);
  return n.done === done ? n : { ...n, done };
}

// `path`, when given, must be the task's path (it spares the walk).
export function set_fields(roots, key, fields, path = null, hint = no_hint) {
  path = path || locate(roots, key, hint);
  if (!path) return roots;
  return update_node(roots, path, (n) => {
    const next = { ...n, ...fields };
    if (!next.children.length) next.collapsed = false;
    return next;
  });
}

export function set_text(roots, key, text, hint = no_hint) {
  return set_fields(roots, key, { text }, null, hint);
}

// Completion follows one rule, whatever a file holds: a task with subtasks
// is done exactly when all of them are; a task without is done when ticked
// or at 100%, and a done one is complete (100%). The page shows and counts
// tasks by it, and an edit writes it on the tasks it touches.
export function is_done(n) {
  if (!n.children.length) return n.done || n.progress >= 100;
  const c = list_counts(n.children);
  return c.done === c.total;
}

// How complete a task is, in percent: its subtasks' roll-up for a parent,
// 100 for a done task, else its own progress.
export function completion(n) {
  if (n.children.length) return percent_done(list_counts(n.children));
  return is_done(n) ? 100 : n.progress;
}

// The branch of `n` ticked (`done` true) or unticked: unticking takes a
// task at 100% back to 0, since it would be done still.
export function set_branch(n, done) {
  const children = n.children.length ? branch_list(n.children, done) : n.children;
  const progress = !done && n.progress >= 100 ? 0 : n.progress;
  if (children === n.children && n.done === done && progress === n.progress) return n;
  return { ...n, done, progress, children };
}

function branch_list(list, done) {
  let out = null;
  for (let i = 0; i < list.length; i++) {
    const next = set_branch(list[i], done);
    if (next === list[i]) continue;
    if (out === null) out = list.slice();
    out[i] = next;
  }
  return out || list;
}

// Ticks the task with `key` and its whole branch, or unticks them when it
// is done.
export function toggle_done(roots, key, hint = no_hint) {
  const path = locate(roots, key, hint);
  if (!path) return roots;
  const n = node_at(roots, path);
  return set_done_at(roots, path, !is_done(n));
}

// A repeating task ticked: its text moved on to `text` (its next day), its
// branch unticked, as the program's ticking does (src/records/completion.cc).
export function repeat_task(roots, key, text, hint = no_hint) {
  const path = locate(roots, key, hint);
  if (!path) return roots;
  return update_node(roots, path, (n) => set_branch({ ...n, text }, false));
}

function set_done_at(roots, path, done) {
  return update_node(roots, path, (n) => set_branch(n, done));
}

// Sets a task's progress. On a task without subtasks 100% ticks it and less
// unticks it; a task with subtasks takes its completion from them, so 100%
// ticks its branch and less unticks a done branch.
export function set_progress(roots, key, progress, hint = no_hint) {
  const p = Math.min(100, Math.max(0, Math.round(progress)));
  const path = locate(roots, key, hint);
  if (!path) return roots;
  const n = node_at(roots, path);
  if (n.children.length) {
    if (p === 100) return set_done_at(roots, path, true);
    return is_done(n) ? set_done_at(roots, path, false) : roots;
  }
  return update_node(roots, path, (t) =>
    (t.progress === p && t.done === (p === 100) ? t : { ...t, progress: p, done: p === 100 }));
}

export function set_collapsed(roots, key, collapsed, hint = no_hint) {
  return set_fields(roots, key, { collapsed }, null, hint);
}

// Collapses or expands every task that has children: in the whole list, or
// below the task with key `within` (which keeps its own folding).
export function set_all_collapsed(roots, collapsed, within = null, hint = no_hint) {
  const walk = (list) => {
    let changed = false;
    const out = list.map((n) => {
      if (!n.children.length) return n;
      const children = walk(n.children);
      if (children === n.children && n.collapsed === collapsed) return n;
      changed = true;
      return { ...n, collapsed, children };
    });
    return changed ? out : list;
  };
  if (within === null) return walk(roots);
  const path = locate(roots, within, hint);
  if (!path) return roots;
  const children = walk(node_at(roots, path).children);
  return children === node_at(roots, path).children ? roots : update_node(roots, path, (n) => ({ ...n, children }));
}

// Inserts `nodes` next to the task with `key`: 'before', 'after', 'first'
// child or 'last' child. Without a key (or a key not found) they go at
// the end of the roots.
export function insert(roots, key, where, nodes, hint = no_hint) {
  const path = key == null ? null : locate(roots, key, hint);
  if (!path) return [...roots, ...nodes];
  if (where === 'first' || where === 'last') {
    return update_node(roots, path, (n) => ({
      ...n,
      collapsed: false,
      children: where === 'first' ? [...nodes, ...n.children] : [...n.children, ...nodes],
    }));
  }
  const at = path[path.length - 1] + (where === 'after' ? 1 : 0);
  return update_list(roots, path.slice(0, -1), (list) => [...list.slice(0, at), ...nodes, ...list.slice(at)]);
}

// Removes the task with `key` and its subtree.
export function remove(roots, key, hint = no_hint) {
  const path = locate(roots, key, hint);
  if (!path) return roots;
  const i = path[path.length - 1];
  return update_list(roots, path.slice(0, -1), (list) => [...list.slice(0, i), ...list.slice(i + 1)]);
}

// Makes the task the last child of its previous sibling; unchanged when
// it is the first of its siblings.
export function indent(roots, key, hint = no_hint) {
  const path = locate(roots, key, hint);
  if (!path || path[path.length - 1] === 0) return roots;
  const i = path[path.length - 1];
  return update_list(roots, path.slice(0, -1), (list) => {
    const copy = list.slice();
    const node = copy[i];
    const prev = copy[i - 1];
    copy[i - 1] = settled({ ...prev, collapsed: false, children: [...prev.children, node] });
    copy.splice(i, 1);
    return copy;
  });
}

// Makes the task the next sibling of its parent, taking its following
// siblings along as its last children (so the order read top to bottom
// stays the same). Unchanged at the top level.
export function outdent(roots, key, hint = no_hint) {
  const path = locate(roots, key, hint);
  if (!path || path.length < 2) return roots;
  const i = path[path.length - 1];
  const parent_path = path.slice(0, -1);
  const p = parent_path[parent_path.length - 1];
  return update_list(roots, parent_path.slice(0, -1), (list) => {
    const copy = list.slice();
    const parent = copy[p];
    const node = parent.children[i];
    const followers = parent.children.slice(i + 1);
    const kept = parent.children.slice(0, i);
    copy[p] = settled({ ...parent, children: kept, collapsed: kept.length ? parent.collapsed : false });
    const moved = followers.length
      ? settled({ ...node, collapsed: false, children: [...node.children, ...followers] })
      : node;
    copy.splice(p + 1, 0, moved);
    return copy;
  });
}

// Moves the task one place up (-1) or down (+1). Among its siblings it
// trades places with the one next to it. At the top of its siblings it
// leaves its parent for the place just before the parent; at the bottom,
// for the place just after it. A top-level task at the very top or bottom
// stays. The task keeps its subtree, and the old parent its other children.
export function move(roots, key, delta, hint = no_hint) {
  const path = locate(roots, key, hint);
  if (!path) return roots;
  const i = path[path.length - 1];
  const j = i + delta;
  const parent_path = path.slice(0, -1);
  const siblings = parent_path.length ? node_at(roots, parent_path).children : roots;
  if (j >= 0 && j < siblings.length) {
    return update_list(roots, parent_path, (list) => {
      const copy = list.slice();
      [copy[i], copy[j]] = [copy[j], copy[i]];
      return copy;
    });
  }
  if (!parent_path.length) return roots;
  const node = siblings[i];
  const p = parent_path[parent_path.length - 1];
  const without = update_list(roots, parent_path, (list) => [...list.slice(0, i), ...list.slice(i + 1)]);
  const at = delta < 0 ? p : p + 1;
  return update_list(without, parent_path.slice(0, -1), (list) => [...list.slice(0, at), node, ...list.slice(at)]);
}

function contains(node, key) {
  if (node[KEY] === key) return true;
  return node.children.some((c) => contains(c, key));
}

// Whether the task with `key` lies below the task with key `ancestor`.
export function is_within(roots, ancestor, key, hint = no_hint) {
  const path = locate(roots, ancestor, hint);
  if (!path) return false;
  const known = hinted(roots, key, hint);
  if (known) return known.length > path.length && path.every((v, d) => known[d] === v);
  return node_at(roots, path).children.some((c) => contains(c, key));
}

// Moves the task with `key` 'before' or 'after' the task `target`, or
// into it as its 'last' child. A drop onto itself or into its own
// subtree changes nothing.
export function move_to(roots, key, target, where, hint = no_hint) {
  const path = locate(roots, key, hint);
  if (!path || key === target) return roots;
  const node = node_at(roots, path);
  if (contains(node, target)) return roots;
  const without = remove(roots, key, hint);
  if (!locate(without, target, hint)) return roots;
  return insert(without, target, where, [node], hint);
}

// Joins task `lower` into task `upper`, the row shown just above it (as
// Backspace at the start of a task does): `upper`'s text gets `lower`'s
// text added, and `lower`'s subtasks become `upper`'s, in `lower`'s place
// when `upper` is its parent and after its own subtasks otherwise. Unchanged
// when either is missing or `upper` lies inside `lower`.
export function join(roots, upper, lower, hint = no_hint) {
  const low = locate(roots, lower, hint);
  if (!low || upper === lower || !locate(roots, upper, hint)) return roots;
  const node = node_at(roots, low);
  if (contains(node, upper)) return roots;
  const i = low[low.length - 1];
  const without = remove(roots, lower, hint);
  const up = locate(without, upper, hint);
  const is_parent = up.length === low.length - 1 && up.every((v, d) => v === low[d]);
  return update_node(without, up, (n) => {
    const children = is_parent
      ? [...n.children.slice(0, i), ...node.children, ...n.children.slice(i)]
      : [...n.children, ...node.children];
    return { ...n, text: n.text + node.text, children,
             collapsed: children.length > 0 && n.collapsed && node.children.length === 0 };
  });
}

// Clears ticks and progress in the subtree of `key`, or in the whole list
// when `key` is null (a list used again starts afresh); the ancestors of
// `key` are unticked with it.
export function reset_done(roots, key, hint = no_hint) {
  const clear = (list) => {
    let changed = false;
    const out = list.map((n) => {
      const children = clear(n.children);
      if (!n.done && n.progress === 0 && children === n.children) return n;
      changed = true;
      return { ...n, done: false, progress: 0, children };
    });
    return changed ? out : list;
  };
  if (key == null) return clear(roots);
  const path = locate(roots, key, hint);
  if (!path) return roots;
  return update_node(roots, path, (n) => clear([n])[0]);
}

// The functions above that find tasks by key, with `hint` in place.
export function with_hint(hint) {
  return {
    locate: (roots, key) => locate(roots, key, hint),
    is_within: (roots, ancestor, key) => is_within(roots, ancestor, key, hint),
    set_fields: (roots, key, fields, path = null) => set_fields(roots, key, fields, path, hint),
    set_text: (roots, key, text) => set_text(roots, key, text, hint),
    toggle_done: (roots, key) => toggle_done(roots, key, hint),
    repeat_task: (roots, key, text) => repeat_task(roots, key, text, hint),
    set_progress: (roots, key, progress) => set_progress(roots, key, progress, hint),
    set_collapsed: (roots, key, collapsed) => set_collapsed(roots, key, collapsed, hint),
    set_all_collapsed: (roots, collapsed, within = null) => set_all_collapsed(roots, collapsed, within, hint),
    insert: (roots, key, where, nodes) => insert(roots, key, where, nodes, hint),
    remove: (roots, key) => remove(roots, key, hint),
    indent: (roots, key) => indent(roots, key, hint),
    outdent: (roots, key) => outdent(roots, key, hint),
    move: (roots, key, delta) => move(roots, key, delta, hint),
    move_to: (roots, key, target, where) => move_to(roots, key, target, where, hint),
    join: (roots, upper, lower) => join(roots, upper, lower, hint),
    reset_done: (roots, key) => reset_done(roots, key, hint),
  };
}

// How lists `a` and `b` differ: the same objects stand at both ends, and
// a[start] to a[end_a - 1] stand where b[start] to b[end_b - 1] do.
export function same_ends(a, b) {
  let start = 0;
  const shorter = Math.min(a.length, b.length);
  while (start < shorter && a[start] === b[start]) start++;
  let end_a = a.length;
  let end_b = b.length;
  while (end_a > start && end_b > start && a[end_a - 1] === b[end_b - 1]) {
    end_a--;
    end_b--;
  }
  return { start, end_a, end_b };
}

const list_cache = new WeakMap();

const NONE = Object.freeze({ done: 0, total: 0, progress: 0, hidden_done: 0, hidden_open: 0 });

// Adds to `c` what task `child` adds to the figures of the list holding it
// (`sign` -1: takes it away).
function add_share(c, child, sign) {
  const sub = subtree_counts(child);
  const parent = child.children.length > 0;
  const done = parent ? sub.done === sub.total : child.done || child.progress >= 100;
  if (done) {
    c.done += sign * (sub.done + 1);
    c.progress += sign * (sub.progress + 100);
    c.hidden_done += sign * (sub.done + 1);
    c.hidden_open += sign * (sub.total - sub.done);
  } else {
    c.done += sign * sub.done;
    // An open parent adds its subtasks' roll-up (whole percent, so that the
    // sums kept by adding and taking away stay exact), never its own figure.
    c.progress += sign * (sub.progress + (parent ? Math.floor(sub.progress / sub.total) : child.progress));
    c.hidden_done += sign * sub.hidden_done;
    c.hidden_open += sign * sub.hidden_open;
  }
  c.total += sign * (sub.total + 1);
}

// The figures of the tasks below `node` (itself not counted), the one place
// every count shown is taken from: `total` tasks, `done` of them, `progress`
// the sum of their completion (by the rule of is_done: a done task counts
// 100, an open parent its subtasks' roll-up, an open leaf its progress),
// and what hiding done tasks hides (each done task with its whole subtree):
// `hidden_done` of those done, `hidden_open` not done themselves but under
// a done one (none, by the rule). Cached per list of children: an edit makes new
// lists only on its path, so the rest stays cached.
export function subtree_counts(node) {
  return list_counts(node.children);
}

// The figures of the tasks in `list` with their subtrees, as subtree_counts
// gives them for a task holding that list. Cached per list. With `before`, a
// list that `list` was made from, they are taken from `before`'s figures and
// the tasks that differ between the two, so a long list costs little more
// than the tasks changed in it.
export function list_counts(list, before = null) {
  if (!list.length) return NONE;
  let c = list_cache.get(list);
  if (c) return c;
  const from = before && list_cache.get(before);
  if (from) {
    c = { ...from };
    const { start, end_a, end_b } = same_ends(before, list);
    for (let i = start; i < end_a; i++) add_share(c, before[i], -1);
    for (let i = start; i < end_b; i++) add_share(c, list[i], 1);
  } else {
    c = { done: 0, total: 0, progress: 0, hidden_done: 0, hidden_open: 0 };
    for (const child of list) add_share(c, child, 1);
  }
  list_cache.set(list, c);
  return c;
}

// Takes `counts` as the figures of `list`, a list made from another by
// changes that count for nothing (a task's text).
export function keep_counts(list, counts) {
  if (list.length && !list_cache.has(list)) list_cache.set(list, counts);
}

// The figures of the whole list `roots`, as subtree_counts gives them.
export function totals(roots) {
  return list_counts(roots);
}

// How complete the counted tasks are together, in whole percent (0 for
// none); 100 only when every one of them is complete.
export function percent_done(counts) {
  if (!counts.total) return 0;
  const p = Math.round(counts.progress / counts.total);
  return p === 100 && counts.progress < 100 * counts.total ? 99 : p;
}

// A task's text as the filter compares it (fuzzy.fold_loose: any case, any
// accents), kept per task object: a filter typed key by key folds each text
// once.
const folded_texts = new WeakMap();

function folded_text(n) {
  let f = folded_texts.get(n);
  if (f === undefined) {
    f = fold_loose(n.text);
    folded_texts.set(n, f);
  }
  return f;
}

// The filter text as tasks are compared with it (filter_query.js), on
// `today`; null for none.
export function filter_needle(filter, today = local_day()) {
  const terms = parse_filter(filter);
  return terms.length ? { terms, today } : null;
}

// Whether task `n`'s own text matches `needle` (filter_needle).
export const text_matches = (n, needle) =>
  needle !== null && filter_matches(needle.terms, n.text, folded_text(n), () => is_done(n), needle.today);

// The rows on screen, top to bottom. Each row: { node, key, depth,
// parent_key, up, at } (up: the parent's row, null for none; at: its place
// among its siblings as last seen, which `place` checks and renews). A
// collapsed task hides its children. With `hide_done`, done tasks and their
// subtrees are left out (`counts` says how many). With a `filter` text, a task
// shows when its text matches it (filter_query.js: words, tags, days, in any case and accents) or a descendant's does, or it
// is the task with key `keep` (the one being edited); collapsed branches open
// while filtering so that every match shows. With `within`, the key of a task
// (zoomed into), only its subtasks show, from depth 1, and `counts` are
// theirs; paths still run from `roots`. With `done_last`, done tasks show
// after the open ones of their list. `counts`: the figures of what the rows
// are drawn from; `top`: the list the top rows belong to; `base`: the path of
// the task zoomed into ([] without).
export function flatten(roots, { filter = '', hide_done = false, keep = null, within = null, done_last = false } = {}) {
  const needle = filter_needle(filter);
  const base = within === null ? null : locate(roots, within);
  const top = base ? node_at(roots, base).children : roots;
  const rows = [];
  if (!needle) {
    add_rows(rows, top, 1, null, base ? within : null, hide_done, done_last);
    return { rows, counts: list_counts(top), top, base: base || [] };
  }
  const matches = new Map();
  const match = (n) => {
    let m = matches.get(n);
    if (m !== undefined) return m;
    m = n[KEY] === keep || text_matches(n, needle);
    for (const c of n.children) {
      if (hide_done && is_done(c)) continue;
      if (match(c)) m = true;
    }
    matches.set(n, m);
    return m;
  };
  const walk = (list, depth, parent_key, up) => {
    const order = done_last ? shown_order(list) : null;
    for (let j = 0; j < list.length; j++) {
      const i = order ? order[j] : j;
      const n = list[i];
      if (hide_done && is_done(n)) continue;
      if (!match(n)) continue;
      const row = { node: n, key: n[KEY], depth, parent_key, up, at: i };
      rows.push(row);
      if (n.children.length) walk(n.children, depth + 1, n[KEY], row);
    }
  };
  walk(top, 1, base ? within : null, null);
  return { rows, counts: list_counts(top), top, base: base || [] };
}

// Adds to `rows` the rows of the tasks in `list` and of their open subtasks,
// the tasks being at `depth` below the row `up` (null: at the top, below the
// task with key `parent_key` or none). Done tasks are left out with
// `hide_done`.
// With `done_last`, done tasks come after the open ones of their list (the
// display alone: the tree keeps its order).
export function add_rows(rows, list, depth, up, parent_key, hide_done, done_last = false) {
  const order = done_last ? shown_order(list) : null;
  for (let j = 0; j < list.length; j++) {
    const i = order ? order[j] : j;
    const n = list[i];
    if (hide_done && is_done(n)) continue;
    const row = { node: n, key: n[KEY], depth, parent_key, up, at: i };
    rows.push(row);
    if (n.children.length && !n.collapsed) add_rows(rows, n.children, depth + 1, row, row.key, hide_done, done_last);
  }
}

// The indexes of `list` with its open tasks first, then its done ones, each
// in their order.
export function shown_order(list) {
  const open = [];
  const done = [];
  for (let i = 0; i < list.length; i++) (is_done(list[i]) ? done : open).push(i);
  return open.concat(done);
}

// Where `row` of a flatten result `{ top }` stands among its siblings:
// { pos, size } (pos from 1).
export function place({ top }, row) {
  const list = row.up ? row.up.node.children : top;
  if (list[row.at] !== row.node) row.at = list.indexOf(row.node);
  return { pos: row.at + 1, size: list.length };
}

// The path of row `i` of a flatten result `{ rows, top, base }`, found from
// the rows alone (no walk of the tree).
export function row_path(result, i) {
  const steps = [];
  for (let row = result.rows[i]; row; row = row.up) steps.push(place(result, row).pos - 1);
  return result.base.concat(steps.reverse());
}

// Plain task records in the record's key order, without the page's keys:
// what a save sends.
export function plain(tasks) {
  return tasks.map((t) => {
    const record = {};
    for (const f of TASK_FIELDS) record[f.name] = f.kind === 'tasks' ? plain(t[f.name]) : t[f.name];
    return record;
  });
}
