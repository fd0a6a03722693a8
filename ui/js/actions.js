// What each action does. The key table (keymap.js) names these actions and
// the shortcuts panel is drawn from it; the toolbar's buttons and the mouse
// run the same ones. Each takes the controller (`app`), the value the key
// carries (Alt+4: 40) and the key event; returning false lets the key do
// what it does by default.

import * as tree from './tree.js';
import { KEY } from './tree.js';
import { next_status_theme } from './status_bar.js';
import { display_text, stored_index } from './line_breaks.js';
import { day_text, local_day, read_task_tokens, repeated_text } from './task_tokens.js';
import { SELECTION_ACTIONS } from './selection_actions.js';
import { tasks_to_move } from './move_tasks.js';
import { print_checklist } from './print_view.js';

// Ticks or unticks a task; a repeating one (rec:) ticked moves to its next
// day instead, its branch unticked, and says when it comes back.
export function toggle_done_at(app, key, today = local_day()) {
  const path = app.tree.locate(app.roots, key);
  const n = path && tree.node_at(app.roots, path);
  const next = n && !tree.is_done(n) ? repeated_text(n.text, today) : null;
  if (next === null) return app.commit(app.tree.toggle_done(app.roots, key), { cursor: app.cursor });
  if (!app.commit(app.tree.repeat_task(app.roots, key, next), { cursor: app.cursor })) return false;
  const tokens = read_task_tokens(next);
  app.offer_undo(`Next: ${day_text(tokens.due || tokens.start)}`);
  return true;
}

export function set_progress_of(app, key, progress) {
  return app.commit(app.tree.set_progress(app.roots, key, progress), { cursor: app.cursor });
}

export function toggle_collapse_of(app, key) {
  const path = app.tree.locate(app.roots, key);
  const n = path && tree.node_at(app.roots, path);
  if (!n || !n.children.length) return false;
  return app.commit(app.tree.set_collapsed(app.roots, key, !n.collapsed));
}

// A new task below the cursor's (its first subtask when it has open ones),
// taking the text after the caret when Enter splits a task's text.
export function new_task_below(app, event) {
  const row = app.cursor_row();
  if (!row) return add_task_to_empty(app);
  const node = app.cursor_node();
  const input = event && app.view.is_text(event.target) ? event.target : null;
  let roots = app.roots;
  let rest = '';
  if (input && input.value !== '' && input.selectionStart === 0 && input.selectionEnd === 0) {
    // At the very start: an empty task above, the text staying where it is.
    const t = tree.new_task('');
    return app.commit(app.tree.insert(roots, row.key, 'before', [t]), { caret: 'start' });
  }
  if (input && input.selectionStart !== null && input.selectionEnd < input.value.length) {
    // The field shows line breaks as "\n": cut the stored text at the same places.
    rest = node.text.slice(stored_index(node.text, input.selectionEnd));
    roots = app.tree.set_text(roots, row.key, node.text.slice(0, stored_index(node.text, input.selectionStart)));
  }
  const t = tree.new_task(rest);
  const open_parent = node.children.length > 0 && (!node.collapsed || app.filter);
  roots = app.tree.insert(roots, row.key, open_parent ? 'first' : 'after', [t]);
  return app.commit(roots, { cursor: t[KEY], mode: 'edit', caret: 'start' });
}

// A new task at the end of a list that shows none (its tasks all deleted,
// or all done and hidden; zoomed in, the branch's last subtask), with the
// cursor in it. Started by typing, the new task and the text typed into it
// undo as one step.
export function add_task_to_empty(app, { typed = false } = {}) {
  const t = tree.new_task('');
  return app.commit(app.tree.insert(app.roots, app.zoom, 'last', [t]), {
    cursor: t[KEY], mode: 'edit', caret: 'end', merge: typed ? `text:${t[KEY]}` : null,
  });
}

const tasks = (n) => `${n} ${n === 1 ? 'task' : 'tasks'}`;

function delete_task(app, { focus_previous = false } = {}) {
  const i = app.index.get(app.cursor);
  if (i === undefined) return false;
  const gone = 1 + tree.subtree_counts(app.rows[i].node).total;
  const roots = app.tree.remove(app.roots, app.cursor);
  // Where the cursor goes: the row above when deleting backwards, else the
  // row that takes the deleted one's place.
  let next = null;
  let later = i + 1;
  while (later < app.rows.length && app.rows[later].depth > app.rows[i].depth) later++;
  if (focus_previous && i > 0) next = app.rows[i - 1].key;
  else if (later < app.rows.length) next = app.rows[later].key;
  else if (i > 0) next = app.rows[i - 1].key;
  if (!app.commit(roots, { cursor: next, caret: 'end' })) return false;
  if (gone > 1) app.offer_undo(`Deleted ${tasks(gone)}`);
  return true;
}

// Resets the branch of `key`, or the whole list when `key` is null: no
// tick and no progress left, as one step that the toast offers to undo.
function untick(app, key) {
  const path = key === null ? [] : app.tree.locate(app.roots, key);
  if (!path) return false;
  const node = tree.node_at(app.roots, path);
  const n = node ? tree.subtree_counts(node).done + (tree.is_done(node) ? 1 : 0) : tree.totals(app.roots).done;
  const roots = app.tree.reset_done(app.roots, key);
  if (roots === app.roots) {
    app.flash(key === null ? 'No task is ticked' : 'No task in this branch is ticked');
    return true;
  }
  if (app.commit(roots)) app.offer_undo(n ? `Unticked ${tasks(n)}` : 'Progress cleared');
  return true;
}

// The task field the key `e` came from when its caret (with nothing
// selected) is at its 'start' or 'end', else null.
function caret_at(app, e, where) {
  const input = e && app.view.is_text(e.target) ? e.target : null;
  if (!input || input.selectionStart !== input.selectionEnd) return null;
  return input.selectionStart === (where === 'start' ? 0 : input.value.length) ? input : null;
}

// Joins task `lower` into `upper`, the caret going where they meet.
function join_rows(app, upper, lower) {
  const path = app.tree.locate(app.roots, upper);
  if (!path) return false;
  const caret = display_text(tree.node_at(app.roots, path).text).length;
  app.commit(app.tree.join(app.roots, upper, lower), { cursor: upper, mode: 'edit', caret });
  return true;
}

// Whether an arrow key (`dir` -1 up, +1 down) in a task's text has another
// line of that text to go to.
function within_lines(app, e, dir) {
  const input = e && app.view.is_text(e.target) ? e.target : null;
  if (!input || input.value.indexOf('\n') < 0) return false;
  const v = input.value;
  return dir < 0
    ? input.selectionStart > 0 && v.lastIndexOf('\n', input.selectionStart - 1) >= 0
    : v.indexOf('\n', input.selectionEnd) >= 0;
}

// Makes the edit `fn` on the cursor's task; false when it changes nothing.
function edit_cursor(app, fn) {
  if (app.cursor === null) return false;
  const roots = fn(app.roots, app.cursor);
  if (roots === app.roots) return false;
  app.commit(roots);
  return true;
}

function set_setting(app, name, value) {
  app.settings[name] = value;
  app.setting_changed();
  return true;
}

function with_picker(app, fn) {
  const picker = app.open_picker();
  if (!picker) return false;
  fn(picker);
  return true;
}

export const ACTIONS = {
  new_below: (app, _, e) => new_task_below(app, e),
  new_child(app) {
    const row = app.cursor_row();
    if (!row) return false;
    const t = tree.new_task('');
    return app.commit(app.tree.insert(app.roots, row.key, 'last', [t]), { cursor: t[KEY], mode: 'edit', caret: 'end' });
  },
  start_list: (app) => add_task_to_empty(app),
  edit(app) {
    if (app.cursor === null) return false;
    app.set_cursor(app.cursor, 'edit');
    app.render();
    app.focus_cursor('end');
    return true;
  },
  select(app) {
    if (app.cursor === null) return false;
    app.history.seal();
    app.set_cursor(app.cursor, 'row');
    app.render();
    app.focus_cursor(null);
    return true;
  },
  // Backspace at the very start of a task joins it to the row above; the
  // first row, when empty, goes (unless it is the only task).
  join_above(app, _, e) {
    const input = caret_at(app, e, 'start');
    const i = app.index.get(app.cursor);
    if (!input || i === undefined) return false;
    if (i > 0) return join_rows(app, app.rows[i - 1].key, app.cursor);
    const n = app.cursor_node();
    if (n.text !== '' || n.children.length || (app.rows.length <= 1 && app.roots.length <= 1)) return false;
    return delete_task(app, { focus_previous: true });
  },
  // Delete at the very end of a task joins the row below to it.
  join_below(app, _, e) {
    const i = app.index.get(app.cursor);
    if (!caret_at(app, e, 'end') || i === undefined || i + 1 >= app.rows.length) return false;
    return join_rows(app, app.cursor, app.rows[i + 1].key);
  },
  delete: (app) => delete_task(app),
  undo(app) { app.undo_redo('undo'); return true; },
  redo(app) { app.undo_redo('redo'); return true; },
  // Tab never leaves a task being typed in, but where it cannot indent or
  // outdent while the welcome hint shows, it goes to the hint's button.
  indent: (app) => edit_cursor(app, tree.indent) || app.focus_hint(),
  outdent: (app) => edit_cursor(app, tree.outdent) || app.focus_hint(),
  move_up: (app) => edit_cursor(app, (roots, key) => app.tree.move(roots, key, -1)) || true,
  move_down: (app) => edit_cursor(app, (roots, key) => app.tree.move(roots, key, +1)) || true,
  toggle_collapse(app) { if (app.cursor !== null) toggle_collapse_of(app, app.cursor); return true; },
  toggle_all(app) {
    const any_open = (list) => list.some((n) => n.children.length && (!n.collapsed || any_open(n.children)));
    const top = app.zoom === null ? app.roots : app.zoom_node().children;
    app.commit(app.tree.set_all_collapsed(app.roots, any_open(top), app.zoom));
    return true;
  },
  copy_markdown: (app) => app.clipboard.copy_markdown(),
  task_menu: (app) => app.menu.open_at_cursor(),
  toggle_done(app) {
    if (app.cursor === null) return false;
    toggle_done_at(app, app.cursor);
    return true;
  },
  progress(app, value) { if (app.cursor !== null) set_progress_of(app, app.cursor, value); return true; },
  progress_0: (app) => ACTIONS.progress(app, 0),
  progress_100: (app) => ACTIONS.progress(app, 100),
  progress_up(app) {
    const n = app.cursor_node();
    if (n) set_progress_of(app, app.cursor, Math.min(100, Math.floor(tree.completion(n) / 10) * 10 + 10));
    return true;
  },
  progress_down(app) {
    const n = app.cursor_node();
    if (n) set_progress_of(app, app.cursor, Math.max(0, Math.ceil(tree.completion(n) / 10) * 10 - 10));
    return true;
  },
  reset_branch: (app) => app.cursor === null || untick(app, app.cursor),
  reset_all: (app) => untick(app, app.zoom),
  // Up and Down in a text of several lines move between its lines first.
  prev(app, _, e) {
    const i = app.index.get(app.cursor);
    if (i === undefined || within_lines(app, e, -1)) return false;
    app.move_cursor(i - 1, app.mode === 'edit' ? 'end' : null);
    return true;
  },
  next(app, _, e) {
    const i = app.index.get(app.cursor);
    if (i === undefined || within_lines(app, e, +1)) return false;
    app.move_cursor(i + 1, app.mode === 'edit' ? 'end' : null);
    return true;
  },
  first(app) { app.move_cursor(0, null); return true; },
  last(app) { app.move_cursor(app.rows.length - 1, null); return true; },
  collapse_or_parent(app) {
    const row = app.cursor_row();
    if (!row) return false;
    const n = row.node;
    if (n.children.length && !n.collapsed && !app.filter) return toggle_collapse_of(app, row.key);
    if (row.parent_key !== null && app.index.has(row.parent_key)) {
      app.move_cursor(app.index.get(row.parent_key), null);
    }
    return true;
  },
  expand_or_child(app) {
    const row = app.cursor_row();
    if (!row) return false;
    const n = row.node;
    if (n.children.length && n.collapsed && !app.filter) return toggle_collapse_of(app, row.key);
    if (n.children.length) app.move_cursor(app.index.get(row.key) + 1, null);
    return true;
  },
  zoom_in(app) {
    const row = app.cursor_row();
    if (!row) return false;
    const first = row.node.children[0];
    app.zoom_to(row.key, first ? first[KEY] : null);
    return true;
  },
  // One level out, the cursor on the task zoomed into.
  zoom_out(app) {
    if (app.zoom === null) return false;
    const path = app.tree.locate(app.roots, app.zoom);
    const parent = path && path.length > 1 ? tree.node_at(app.roots, path.slice(0, -1))[KEY] : null;
    app.zoom_to(parent, app.zoom);
    return true;
  },
  filter(app) { app.filter_bar.open(); return true; },
  hide_done(app) { app.filter_bar.set_hide_done(!app.hide_done); return true; },
  new_checklist(app) { app.name_form.open('create'); return true; },
  switcher(app) { app.switcher.open(); return true; },
  move_to(app) {
    if (!app.editable()) return true;
    app.switcher.open_move(tasks_to_move(app));
    return true;
  },
  search_all(app) { app.search.open(); return true; },
  agenda(app) { app.agenda.open(); return true; },
  version_history(app) { app.versions.open(); return true; },
  print(app) { return print_checklist(app); },
  // The keys of an open switcher, search or history (picker.js).
  pick_next: (app) => with_picker(app, (p) => p.move(1)),
  pick_previous: (app) => with_picker(app, (p) => p.move(-1)),
  pick_open: (app) => with_picker(app, (p) => p.act('pick_open')),
  pick_rename: (app) => with_picker(app, (p) => p.act('pick_rename')),
  pick_trash: (app) => with_picker(app, (p) => p.act('pick_trash')),
  pick_duplicate: (app) => with_picker(app, (p) => p.act('pick_duplicate')),
  pick_template: (app) => with_picker(app, (p) => p.act('pick_template')),
  pick_tick: (app) => with_picker(app, (p) => p.act('pick_tick')),
  pick_close: (app) => with_picker(app, (p) => p.close()),
  rename(app) { app.name_form.open('rename'); return true; },
  // The window closes as by its close button: the program waits for the
  // saves, and asks when the latest changes could not be saved.
  close_window(app) { app.doc.defaultView.close(); return true; },
  shortcuts(app) { app.toggle_shortcuts(); return true; },
  focus_mode(app) {
    app.settings.focusMode = !app.settings.focusMode;
    app.apply_settings();
    app.focus_cursor(null);
    return true;
  },
  // Escape on the list, not typing: out of a zoom first, then out of
  // focus mode.
  back_out: (app) => ACTIONS.zoom_out(app) || (app.settings.focusMode && ACTIONS.focus_mode(app)),
  theme: (app) => set_setting(app, 'theme', app.settings.theme === 'dark' ? 'light' : 'dark'),
  status: (app) => set_setting(app, 'showStatus', !app.settings.showStatus),
  status_theme: (app) => set_setting(app, 'statusTheme', next_status_theme(app.settings.statusTheme)),
  // Selecting several tasks, the clipboard, duplicating and sorting.
  ...SELECTION_ACTIONS,
};
