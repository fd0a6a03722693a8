// Several tasks selected together: the keys that make the selection (Shift+Up
// and Shift+Down, Shift+click, Ctrl+A), and the actions of the key table as
// they act on every selected task at once, as one step to undo. A selected
// branch counts once (app.selected_rows). The actions that act on the
// selection or the cursor's task alike (cut, copy, paste, duplicate, sort)
// are here too.

import * as tree from './tree.js';
import { extended, extended_to } from './selection.js';
import {
  all_done, copy_branches, remove_branches, reset_many, set_collapsed_many, set_done_many, set_progress_many, stepped,
} from './tree_batch.js';
import { local_day } from './task_tokens.js';

const tasks = (n) => `${n} ${n === 1 ? 'task' : 'tasks'}`;

// Selects the run from `anchor` to `cursor` (keys of rows shown), the keys
// on the cursor's row, nothing being typed in.
export function select_run(app, anchor, cursor) {
  app.history.seal();
  app.change({ cursor, anchor, mode: 'row' });
  app.render();
  app.focus_cursor(null);
  return true;
}

function extend(app, step, event) {
  // Typing in a text of several lines, the arrows go from line to line first.
  const input = event && app.view.is_text(event.target) ? event.target : null;
  if (input && input.value.indexOf('\n') >= 0) {
    const v = input.value;
    const more = step < 0 ? v.lastIndexOf('\n', input.selectionStart - 1) >= 0 && input.selectionStart > 0
      : v.indexOf('\n', input.selectionEnd) >= 0;
    if (more) return false;
  }
  const next = extended(app.rows, app.row_list, app.anchor, app.cursor, step);
  return next ? select_run(app, next.anchor, next.cursor) : false;
}

// The selection's tasks: their rows (top-most, tree order), keys and Set.
function chosen(app) {
  const rows = app.selected_rows();
  const keys = rows.map((r) => r.key);
  return { rows, keys, set: new Set(keys), nodes: rows.map((r) => r.node) };
}

// Makes `roots` the tree, the selection kept, as one step.
function commit_kept(app, roots) {
  return app.commit(roots, { cursor: app.cursor, mode: 'row' });
}

// Zoomed in, an edit that takes a selected task out of the branch shown is
// not made (as for the cursor's task alone, App.commit).
function within_zoom(app, roots, keys) {
  return app.zoom === null || keys.every((k) => !app.tree.locate(roots, k) || app.tree.is_within(roots, app.zoom, k));
}

// Applies the single-task edit `fn` to each selected task in turn (the
// order `keys` gives); a task whose move would take it past a selected task
// that could not move stays too, so a run moves as a block or not at all.
// `blocked(roots, key, stayed)` says whether the neighbour it would pass
// stayed.
function each_in_turn(app, keys, fn, blocked) {
  let roots = app.roots;
  const stayed = new Set();
  for (const key of keys) {
    if (blocked(roots, key, stayed)) {
      stayed.add(key);
      continue;
    }
    const next = fn(roots, key);
    if (next === roots) stayed.add(key);
    roots = next;
  }
  if (roots === app.roots || !within_zoom(app, roots, keys)) return true;
  commit_kept(app, roots);
  return true;
}

// The sibling `delta` places from the task `key` (-1 above, +1 below), or null.
function sibling(roots, key, delta) {
  const path = tree.locate(roots, key);
  if (!path) return null;
  const list = path.length > 1 ? tree.node_at(roots, path.slice(0, -1)).children : roots;
  return list[path[path.length - 1] + delta] || null;
}

const next_to_stayed = (delta) => (roots, key, stayed) => {
  const s = sibling(roots, key, delta);
  return s !== null && stayed.has(s[tree.KEY]);
};

function delete_selected(app) {
  const r = app.selection_range();
  const { set, rows } = chosen(app);
  const gone = rows.reduce((n, row) => n + 1 + tree.subtree_counts(row.node).total, 0);
  // The cursor goes to the first row after the run that goes with none of
  // its tasks, else to the row before the run.
  const inside = (row) => {
    for (let up = row; up; up = up.up) if (set.has(up.key)) return true;
    return false;
  };
  let next = null;
  let later = r.to + 1;
  while (later < app.rows.length && inside(app.rows[later])) later++;
  if (later < app.rows.length) next = app.rows[later].key;
  else if (r.from > 0) next = app.rows[r.from - 1].key;
  const roots = remove_branches(app.roots, set);
  if (!app.commit(roots, { cursor: next, mode: 'row' })) return false;
  app.offer_undo(`Deleted ${tasks(gone)}`);
  return true;
}

function progress_all(app, value) {
  const { set } = chosen(app);
  commit_kept(app, set_progress_many(app.roots, set, value));
  return true;
}

// The actions of the key table as they act on a run of selected tasks: used
// in place of those of actions.js while more than one task is selected.
export const ON_SELECTION = {
  toggle_done(app) {
    const { set, nodes } = chosen(app);
    commit_kept(app, set_done_many(app.roots, set, !all_done(nodes), local_day()));
    return true;
  },
  progress: (app, value) => progress_all(app, value),
  progress_0: (app) => progress_all(app, 0),
  progress_100: (app) => progress_all(app, 100),
  progress_up: (app) => progress_all(app, stepped(+1)),
  progress_down: (app) => progress_all(app, stepped(-1)),
  reset_branch(app) {
    const { set } = chosen(app);
    const roots = reset_many(app.roots, set);
    if (roots === app.roots) app.flash('No selected task is ticked');
    else if (commit_kept(app, roots)) app.offer_undo('Selected tasks reset');
    return true;
  },
  toggle_collapse(app) {
    const { set, nodes } = chosen(app);
    const open = nodes.some((n) => n.children.length && !n.collapsed);
    commit_kept(app, set_collapsed_many(app.roots, set, open));
    return true;
  },
  indent: (app) => each_in_turn(app, chosen(app).keys, tree.indent, next_to_stayed(-1)),
  // Bottom up, so that each task leaves its parent before the one above it
  // (an outdented task takes the siblings below it along).
  outdent: (app) => each_in_turn(app, chosen(app).keys.reverse(), tree.outdent, () => false),
  move_up: (app) => each_in_turn(app, chosen(app).keys, (roots, key) => tree.move(roots, key, -1), next_to_stayed(-1)),
  move_down: (app) => each_in_turn(app, chosen(app).keys.reverse(), (roots, key) => tree.move(roots, key, +1),
    next_to_stayed(+1)),
  delete: (app) => delete_selected(app),
  // Escape clears the selection, leaving the cursor's task selected.
  back_out(app) {
    app.change({ anchor: null });
    app.render();
    app.focus_cursor(null);
    return true;
  },
  select: (app) => ON_SELECTION.back_out(app),
};

// Actions that act on the selection, or the cursor's task when none.
export const SELECTION_ACTIONS = {
  select_up: (app, _, e) => extend(app, -1, e),
  select_down: (app, _, e) => extend(app, +1, e),
  select_all(app) {
    if (!app.rows.length) return false;
    return select_run(app, app.rows[app.rows.length - 1].key, app.rows[0].key);
  },
  copy: (app, _, e) => app.clipboard.copy_selected(e, { cut: false }),
  cut: (app, _, e) => app.clipboard.copy_selected(e, { cut: true }),
  // Copies of the selected branches, each right below itself.
  duplicate(app) {
    const { keys, nodes } = chosen(app);
    if (!keys.length) return false;
    let roots = app.roots;
    let cursor = app.cursor;
    for (let i = keys.length - 1; i >= 0; i--) {
      const [copy] = copy_branches([nodes[i]]);
      roots = tree.insert(roots, keys[i], 'after', [copy]);
      if (keys.length === 1) cursor = copy[tree.KEY];
    }
    app.commit(roots, { cursor, mode: 'row' });
    return true;
  },
  sort_branch: (app) => app.sort_menu.open_for(app.cursor),
  sort_all: (app) => app.sort_menu.open_for(null),
  done_last(app) {
    app.change({ done_last: !app.done_last });
    app.refresh();
    app.render();
    app.focus_cursor(null);
    app.flash(app.done_last ? 'Done tasks show at the bottom' : 'Done tasks show in their place');
    return true;
  },
};

// Shift+click on a task selects the run from the selection's start (or the
// cursor) to it. A right-click on a task of the run keeps the run (the
// focus stays where it is), so that the task menu acts on it all.
export function bind_shift_click(app, list) {
  list.addEventListener('mousedown', (e) => {
    if (e.button === 2) {
      const run = app.selection_range();
      const i = app.index.get(app.view.key_of(e.target));
      if (run && i >= run.from && i <= run.to) e.preventDefault();
      return;
    }
    if (!e.shiftKey || e.button !== 0) return;
    const key = app.view.key_of(e.target);
    if (key === null || app.busy || !app.client) return;
    const next = extended_to(app.row_list, app.anchor, app.cursor, key);
    if (!next) return;
    e.preventDefault();
    select_run(app, next.anchor, next.cursor);
  });
}
