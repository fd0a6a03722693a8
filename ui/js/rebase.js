// The page's edits replayed onto the checklist as merged with another
// writer's changes. A save's answer can carry the merged checklist while the
// page has made further edits since that save left; replayed onto it, they
// let the page take it at once and send changes against it again, instead of
// sending whole states, each answered with the whole state, for as long as
// the typing goes on. Each edit finds its tasks by id, not by place. An edit
// that cannot be replayed cleanly (a task the other writer changed too, a
// place that is gone, ids missing or repeated) gives up the whole replay,
// and the program's own merge of the whole state decides instead.

import { adopt, node_at, plain } from './tree.js';
import { task_edits } from './tree_edits.js';

// The tree `onto` with the edits that bring `before` to `after`; `onto`
// holds `before`'s content with the other writer's changes. Untouched
// branches of `onto` are shared. null when the edits cannot be replayed.
export function rebase(before, after, onto) {
  const sent = ids_of(before);
  if (sent === null || ids_of(onto) === null || ids_of(after) === null) return null;
  let cur = before; // `before` with the edits replayed so far, by place
  let out = onto;
  const moved = new Set(); // ids taken out of `out` where an edit put them elsewhere
  // A task of `out` may go (removed or moved) only when the other writer
  // left it as it was sent: else their change would go with it.
  const take_out = (id) => {
    const at = path_of(out, id);
    if (at === null) return true; // gone on their side as well
    if (!same(node_at(out, at), sent.get(id))) return false;
    out = splice_at(out, at.slice(0, -1), at[at.length - 1], 1, []);
    return true;
  };
  for (const edit of task_edits(before, after)) {
    if (edit.task) {
      const node = node_at(cur, edit.task);
      const at = node ? path_of(out, node.id) : null;
      if (at === null) return null;
      const theirs = node_at(out, at);
      const was = sent.get(node.id);
      for (const [field, value] of Object.entries(edit.fields)) {
        if (field === 'id' || !was) return null;
        if (theirs[field] !== value && theirs[field] !== was[field]) return null;
      }
      out = update_at(out, at, (t) => ({ ...t, ...edit.fields }));
      cur = update_at(cur, edit.task, (t) => ({ ...t, ...edit.fields }));
      continue;
    }
    const parent = edit.list.length ? node_at(cur, edit.list) : null;
    if (edit.list.length && !parent) return null;
    const list = parent ? parent.children : cur;
    for (const gone of list.slice(edit.start, edit.start + edit.remove)) {
      if (moved.delete(gone.id)) continue;
      if (!take_out(gone.id)) return null;
    }
    if (edit.insert.length) {
      for (const id of ids_of(edit.insert).keys()) {
        if (path_of(out, id) === null) continue;
        if (!sent.has(id) || !take_out(id)) return null;
        moved.add(id);
      }
      const parent_at = parent ? path_of(out, parent.id) : [];
      if (parent_at === null) return null;
      const siblings = parent_at.length ? node_at(out, parent_at).children : out;
      let index = 0;
      if (edit.start > 0) {
        const anchor = list[edit.start - 1].id;
        index = siblings.findIndex((t) => t.id === anchor) + 1;
        if (index === 0) return null;
      }
      out = splice_at(out, parent_at, index, 0, adopt(structuredClone(edit.insert)));
    }
    cur = splice_at(cur, edit.list, edit.start, edit.remove, edit.insert);
  }
  return out;
}

// id -> task for every task of `roots`; null when an id is empty or repeated.
function ids_of(roots) {
  const ids = new Map();
  const walk = (list) => {
    for (const t of list) {
      if (!t.id || ids.has(t.id)) return false;
      ids.set(t.id, t);
      if (!walk(t.children)) return false;
    }
    return true;
  };
  return walk(roots) ? ids : null;
}

function path_of(roots, id) {
  const path = [];
  const walk = (list) => {
    for (let i = 0; i < list.length; i++) {
      path.push(i);
      if (list[i].id === id || walk(list[i].children)) return true;
      path.pop();
    }
    return false;
  };
  return walk(roots) ? path : null;
}

function same(a, b) {
  return !!a && !!b && JSON.stringify(plain([a])) === JSON.stringify(plain([b]));
}

// `roots` with the list of children at `parent_path` spliced, copying only
// the tasks on the way down.
function splice_at(roots, parent_path, start, remove, insert) {
  if (parent_path.length === 0) return [...roots.slice(0, start), ...insert, ...roots.slice(start + remove)];
  return update_at(roots, parent_path, (t) => {
    const children = splice_at(t.children, [], start, remove, insert);
    return { ...t, children, collapsed: children.length ? t.collapsed : false };
  });
}

function update_at(roots, path, fn) {
  const [i, ...rest] = path;
  const copy = roots.slice();
  copy[i] = rest.length ? { ...copy[i], children: update_at(copy[i].children, rest, fn) } : fn(copy[i]);
  return copy;
}
