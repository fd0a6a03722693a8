// The page's controller: holds the client state, the task tree, the cursor
// and the settings; turns keys and clicks into tree edits; records them for
// undo; and hands every change to the save queue.

import * as tree from './tree.js';
import { KEY } from './tree.js';
import { History } from './history.js';
import { SaveQueue } from './save_queue.js';
import { action_for, combo_of, shortcut_groups } from './keymap.js';
import { is_multiline, parse_paste, to_markdown } from './paste.js';
import { ListView } from './view.js';

export const STATUS_THEMES = ['paper-light', 'pda-blue', 'dos-green', 'inverse-dark', 'hyperpop-pink'];
const STATUS_THEME_NAMES = {
  'paper-light': 'Paper', 'pda-blue': 'PDA', 'dos-green': 'DOS', 'inverse-dark': 'Inverse', 'hyperpop-pink': 'Hyperpop',
};
const HIDE_DONE_STORAGE_KEY = 'tickwell.hideDone';

function message_of(e) {
  return (e && e.message) || String(e || 'Unknown error');
}

export class App {
  constructor(doc, bridge, storage) {
    this.doc = doc;
    this.bridge = bridge;
    this.storage = storage;
    this.$ = (id) => doc.getElementById(id);
    this.client = null;   // the client state last received from the program
    this.settings = null;
    this.roots = [];
    this.rows = [];
    this.index = new Map(); // key -> row index
    this.hidden = 0;
    this.cursor = null;
    this.mode = 'edit';
    this.filter = '';
    this.hide_done = this.read_hide_done();
    this.draft_key = null; // the untouched first task of an empty checklist
    this.busy = false;     // a create or rename is on its way
    this.name_mode = null; // 'rename' or 'create' while the name field is open
    this.notice = '';
    this.history = new History();
    this.queue = new SaveQueue({
      send: (state) => this.bridge.save_state(state),
      snapshot: () => this.snapshot(),
      on_change: () => this.show_save_state(),
    });
    this.view = new ListView(doc, this.$('list'), this.$('spacer'));
    this.render_pending = false;
  }

  // ---- start and state -------------------------------------------------

  async start() {
    this.bind_events();
    this.draw_shortcuts();
    if (!this.bridge || typeof this.bridge.load_state !== 'function') {
      this.show_fatal('The page is not connected to Tickwell.');
      return;
    }
    // A closing window waits (within its own time limit) for the last save.
    if (typeof this.bridge.wait_before_close === 'function') {
      this.bridge.wait_before_close(() => this.queue.idle());
    }
    try {
      const state = await this.bridge.load_state();
      performance.mark('tickwell-loaded');
      this.$('fatal').hidden = true;
      this.$('app').hidden = false;
      this.view.measure();
      this.apply_state(state);
      this.show_welcome_hint();
    } catch (e) {
      this.show_fatal(message_of(e));
    }
    performance.mark('tickwell-rendered');
    this.doc.documentElement.dataset.ready = 'true';
  }

  show_fatal(message) {
    this.$('app').hidden = true;
    this.$('fatal').hidden = false;
    this.$('fatal-message').textContent = message;
  }

  // Takes a client state from the program: the settings, the checklist and
  // its path. Undo history belongs to the checklist shown before, so it goes.
  apply_state(state) {
    if (!state || typeof state !== 'object') throw new Error('Tickwell sent no checklist.');
    this.client = state;
    this.settings = {
      theme: state.theme === 'dark' ? 'dark' : 'light',
      showShortcuts: state.showShortcuts === true,
      showStatus: state.showStatus !== false,
      statusTheme: STATUS_THEMES.includes(state.statusTheme) ? state.statusTheme : 'paper-light',
      welcomeHintShown: state.welcomeHintShown === true,
      focusMode: false,
    };
    this.roots = tree.adopt(state.tasks);
    this.history.clear();
    this.queue.reset();
    this.draft_key = null;
    this.filter = '';
    this.$('filter').value = '';
    this.$('filter-bar').hidden = true;
    if (this.roots.length === 0 && state.hasDocument !== false) {
      const draft = tree.new_task('');
      this.roots = [draft];
      this.draft_key = draft[KEY];
    }
    this.apply_settings();
    this.refresh();
    this.set_cursor(this.rows.length ? this.rows[0].key : null, 'edit');
    this.show_name();
    this.$('list').scrollTop = 0;
    this.render();
    this.focus_cursor('end');
  }

  // The client state to save: the record received, with the page's changes.
  // The path is always the one the program gave for this checklist.
  snapshot() {
    const c = this.client;
    const tasks = this.draft_key === null ? this.roots : this.roots.filter((t) => t[KEY] !== this.draft_key);
    return {
      theme: this.settings.theme,
      focusMode: false,
      showShortcuts: this.settings.showShortcuts,
      showStatus: this.settings.showStatus,
      statusTheme: this.settings.statusTheme,
      welcomeHintShown: this.settings.welcomeHintShown,
      recentFiles: Array.isArray(c.recentFiles) ? c.recentFiles : [],
      migrationComplete: c.migrationComplete === true,
      pendingLaunchDocument: typeof c.pendingLaunchDocument === 'string' ? c.pendingLaunchDocument : '',
      hasDocument: c.hasDocument === true,
      checklistName: c.checklistName,
      documentPath: c.documentPath,
      documentCreatedAt: c.documentCreatedAt,
      documentUpdatedAt: c.documentUpdatedAt,
      tasks: tree.plain(tasks),
    };
  }

  // ---- edits ---------------------------------------------------------

  // Makes `roots` the tree, as one undoable step (merged with the previous
  // step when `merge` names the same run of typing), and saves it.
  commit(roots, { merge = null, cursor = this.cursor, mode = this.mode, caret = null } = {}) {
    if (roots === this.roots || this.busy) return false;
    if (!this.editable()) return false;
    this.clear_alert();
    this.history.record(this.undo_point(), merge);
    this.roots = roots;
    this.draft_key = null;
    this.set_cursor(cursor, mode);
    this.refresh();
    this.render();
    this.focus_cursor(caret);
    this.queue.changed();
    return true;
  }

  // The state an edit replaces, to go back to. The untouched first task of an
  // empty checklist was never saved, so it is no part of it: undoing the
  // first edit leaves the checklist as empty as it was on disk.
  undo_point() {
    const roots = this.draft_key === null ? this.roots : this.roots.filter((t) => t[KEY] !== this.draft_key);
    return { roots, cursor: this.cursor };
  }

  setting_changed() {
    this.apply_settings();
    this.queue.changed();
  }

  // Rebuilds the rows from the tree, keeping the cursor on screen.
  refresh() {
    const before = this.cursor !== null ? this.index.get(this.cursor) : undefined;
    // While filtering, the task being worked on in the list stays shown even
    // when it stops matching; leaving it lets it go.
    const in_list = this.$('list').contains(this.doc.activeElement);
    const { rows, hidden } = tree.flatten(this.roots, {
      filter: this.filter, hide_done: this.hide_done, keep: this.filter && in_list ? this.cursor : null,
    });
    this.rows = rows;
    this.hidden = hidden;
    this.index = new Map();
    for (let i = 0; i < rows.length; i++) this.index.set(rows[i].key, i);
    if (this.cursor !== null && !this.index.has(this.cursor)) {
      // The cursor's task went out of view. Folded away: its nearest shown
      // ancestor takes the cursor. Ticked off while done tasks are hidden,
      // or gone: the row now where it was.
      const path = tree.locate(this.roots, this.cursor);
      let key = null;
      const chain = path ? path.map((_, d) => tree.node_at(this.roots, path.slice(0, d + 1))) : [];
      if (path && !(this.hide_done && chain.some((n) => n.done))) {
        for (let d = chain.length - 2; d >= 0 && key === null; d--) {
          if (this.index.has(chain[d][KEY])) key = chain[d][KEY];
        }
      }
      if (key === null && rows.length) key = rows[Math.min(before ?? 0, rows.length - 1)].key;
      this.cursor = key;
    }
    this.show_counts();
  }

  set_cursor(key, mode = this.mode) {
    this.cursor = key;
    this.mode = mode;
  }

  cursor_row() {
    const i = this.cursor === null ? undefined : this.index.get(this.cursor);
    return i === undefined ? null : this.rows[i];
  }

  cursor_node() {
    const path = this.cursor === null ? null : tree.locate(this.roots, this.cursor);
    return path ? tree.node_at(this.roots, path) : null;
  }

  render() {
    const empty = this.rows.length === 0;
    this.$('empty').hidden = !empty;
    if (empty) {
      const total = tree.totals(this.roots).total;
      this.$('empty-text').textContent = this.filter
        ? 'No task matches the filter.'
        : total ? `All ${total} tasks are done and hidden.` : 'No tasks yet.';
      // A task added under a filter that hides every task would not show.
      this.$('add-task').hidden = this.filter.trim() !== '';
    }
    this.view.render(this.rows, {
      cursor: this.cursor, mode: this.mode, filtering: this.filter !== '', index: this.index,
    });
    const note = this.$('hidden-note');
    note.hidden = !(this.hide_done && this.hidden > 0);
    if (!note.hidden) {
      note.textContent = `${this.hidden} completed ${this.hidden === 1 ? 'task' : 'tasks'} hidden`;
    }
  }

  schedule_render() {
    if (this.render_pending) return;
    this.render_pending = true;
    requestAnimationFrame(() => {
      this.render_pending = false;
      this.render();
    });
  }

  // Puts the keyboard focus on the cursor: its text (with the caret at
  // `caret`: 'end', 'start', a number, or null to leave it) or its row.
  focus_cursor(caret = null) {
    const i = this.cursor === null ? undefined : this.index.get(this.cursor);
    if (i === undefined) return;
    this.view.reveal(i);
    this.render();
    const el = this.view.element_for(this.cursor);
    if (!el) return;
    if (this.mode === 'edit') {
      const input = el._parts.text;
      if (this.doc.activeElement !== input) input.focus({ preventScroll: true });
      if (caret !== null) {
        const at = caret === 'end' ? input.value.length : caret === 'start' ? 0 : Math.min(caret, input.value.length);
        input.setSelectionRange(at, at);
      }
    } else if (this.doc.activeElement !== el) {
      el.focus({ preventScroll: true });
    }
  }

  move_cursor(index, caret = 'end') {
    if (!this.rows.length) return;
    const i = Math.max(0, Math.min(this.rows.length - 1, index));
    this.history.seal();
    this.set_cursor(this.rows[i].key);
    this.refresh_if_filtered();
    this.render();
    this.focus_cursor(caret);
  }

  // While filtering, the cursor's task stays shown even when it does not
  // match; leaving it lets it go.
  refresh_if_filtered() {
    if (this.filter) this.refresh();
  }

  // The program always sends a checklist; should it ever send none, there
  // is no file to save edits to, so none are taken.
  editable() {
    if (this.client && this.client.hasDocument === true) return true;
    this.show_alert('No checklist is open: press Ctrl+N to make one.');
    return false;
  }

  // Takes text typed into a task's field; returns false when the edit is
  // not taken (the field then shows the task's text again).
  type_text(key, value) {
    const path = tree.locate(this.roots, key);
    if (!path || this.busy || !this.editable()) return false;
    this.clear_alert();
    const roots = tree.set_text(this.roots, key, value);
    this.history.record(this.undo_point(), `text:${key}`);
    this.roots = roots;
    this.draft_key = null;
    // Typing changes no structure: patch the row instead of rebuilding all.
    const i = this.index.get(key);
    if (i !== undefined) this.rows[i] = { ...this.rows[i], node: tree.node_at(roots, path) };
    this.set_cursor(key, 'edit');
    this.render();
    this.queue.changed();
    return true;
  }

  // ---- actions -------------------------------------------------------

  run(action, value, event) {
    const a = ACTIONS[action];
    if (!a) return false;
    return a.call(this, value, event) !== false;
  }

  new_task_below(event) {
    const row = this.cursor_row();
    if (!row) return this.add_task_to_empty();
    const node = this.cursor_node();
    const input = event && event.target && event.target.classList && event.target.classList.contains('text')
      ? event.target : null;
    let roots = this.roots;
    let rest = '';
    if (input && input.value !== '' && input.selectionStart === 0 && input.selectionEnd === 0) {
      // At the very start: an empty task above, the text staying where it is.
      const t = tree.new_task('');
      return this.commit(tree.insert(roots, row.key, 'before', [t]), { caret: 'start' });
    }
    if (input && input.selectionStart !== null && input.selectionEnd < input.value.length) {
      rest = input.value.slice(input.selectionEnd);
      roots = tree.set_text(roots, row.key, input.value.slice(0, input.selectionStart));
    }
    const t = tree.new_task(rest);
    const open_parent = node.children.length > 0 && (!node.collapsed || this.filter);
    roots = tree.insert(roots, row.key, open_parent ? 'first' : 'after', [t]);
    return this.commit(roots, { cursor: t[KEY], mode: 'edit', caret: 'start' });
  }

  // A new task at the end of a list that shows none (its tasks all deleted,
  // or all done and hidden), with the cursor in it. Started by typing, the
  // new task and the text typed into it undo as one step.
  add_task_to_empty({ typed = false } = {}) {
    const t = tree.new_task('');
    return this.commit([...this.roots, t], {
      cursor: t[KEY], mode: 'edit', caret: 'end', merge: typed ? `text:${t[KEY]}` : null,
    });
  }

  new_child() {
    const row = this.cursor_row();
    if (!row) return false;
    const t = tree.new_task('');
    return this.commit(tree.insert(this.roots, row.key, 'last', [t]), { cursor: t[KEY], mode: 'edit', caret: 'end' });
  }

  delete_task({ focus_previous = false } = {}) {
    const i = this.index.get(this.cursor);
    if (i === undefined) return false;
    const roots = tree.remove(this.roots, this.cursor);
    // Where the cursor goes: the row above when deleting backwards, else the
    // row that takes the deleted one's place.
    let next = null;
    const later = this.rows.slice(i + 1).find((r) => r.depth <= this.rows[i].depth);
    if (focus_previous && i > 0) next = this.rows[i - 1].key;
    else if (later) next = later.key;
    else if (i > 0) next = this.rows[i - 1].key;
    return this.commit(roots, { cursor: next, caret: 'end' });
  }

  toggle_done_at(key) {
    return this.commit(tree.toggle_done(this.roots, key), { cursor: this.cursor });
  }

  set_progress_of(key, progress) {
    return this.commit(tree.set_progress(this.roots, key, progress), { cursor: this.cursor });
  }

  toggle_collapse_of(key) {
    const path = tree.locate(this.roots, key);
    const n = path && tree.node_at(this.roots, path);
    if (!n || !n.children.length) return false;
    return this.commit(tree.set_collapsed(this.roots, key, !n.collapsed));
  }

  undo_redo(which) {
    const current = { roots: this.roots, cursor: this.cursor };
    const step = which === 'undo' ? this.history.undo(current) : this.history.redo(current);
    if (!step) return false;
    this.roots = step.roots;
    this.draft_key = null;
    this.cursor = step.cursor;
    this.refresh();
    this.render();
    this.focus_cursor('end');
    this.queue.changed();
    return true;
  }

  // ---- settings and view ----------------------------------------------

  apply_settings() {
    const s = this.settings;
    const root = this.doc.documentElement;
    root.dataset.theme = s.theme;
    const theme = this.$('theme');
    theme.setAttribute('aria-pressed', String(s.theme === 'dark'));
    const status = this.$('status');
    status.hidden = !s.showStatus;
    status.dataset.statusTheme = s.statusTheme;
    this.$('status-theme').textContent = STATUS_THEME_NAMES[s.statusTheme];
    this.$('status-theme').setAttribute('aria-label', `Status bar style: ${STATUS_THEME_NAMES[s.statusTheme]}`);
    this.$('shortcuts').hidden = !s.showShortcuts;
    this.$('shortcuts-button').setAttribute('aria-pressed', String(s.showShortcuts));
    this.$('app').classList.toggle('focus-mode', s.focusMode);
    this.$('hide-done').setAttribute('aria-pressed', String(this.hide_done));
    this.show_save_state();
  }

  show_name() {
    const name = this.client ? String(this.client.checklistName ?? '') : '';
    this.$('name').textContent = name || 'Untitled';
    this.doc.title = name ? `${name} – Tickwell` : 'Tickwell';
  }

  show_counts() {
    const t = tree.totals(this.roots);
    const shown = this.draft_key === null ? t.total : t.total - 1;
    this.$('status-counts').textContent = `${t.done}/${shown} done`;
    const avg = shown ? Math.round(t.progress / shown) : 0;
    this.$('status-progress').textContent = `${avg}% overall`;
    this.$('status-fill').style.width = `${avg}%`;
  }

  show_save_state() {
    const el = this.$('save-state');
    const alert = this.$('alert');
    const status = this.queue.status();
    el.classList.toggle('failed', status === 'failed');
    if (status === 'failed') {
      const error = this.queue.error.replace(/[.\s]+$/u, '');
      el.textContent = `Not saved: ${error}`;
      alert.textContent = `Your changes are not saved yet: ${error}. They stay here and saving is retried.`;
      alert.hidden = false;
      return;
    }
    if (alert.dataset.kind !== 'other') alert.hidden = true;
    el.textContent = status === 'saved' ? 'Saved' : 'Saving…';
  }

  show_alert(message) {
    const alert = this.$('alert');
    alert.dataset.kind = 'other';
    alert.textContent = message;
    alert.hidden = false;
  }

  clear_alert() {
    const alert = this.$('alert');
    if (alert.dataset.kind === 'other') {
      alert.dataset.kind = '';
      alert.hidden = true;
      this.show_save_state();
    }
  }

  flash(message) {
    const el = this.$('copy-note');
    el.textContent = message;
    el.hidden = false;
    clearTimeout(this.flash_timer);
    this.flash_timer = setTimeout(() => { el.hidden = true; }, 1800);
  }

  show_welcome_hint() {
    if (this.settings.welcomeHintShown) return;
    this.$('hint').hidden = false;
    this.settings.welcomeHintShown = true;
    this.setting_changed();
  }

  toggle_shortcuts() {
    this.settings.showShortcuts = !this.settings.showShortcuts;
    this.setting_changed();
    const show = this.settings.showShortcuts;
    Promise.resolve()
      .then(() => this.bridge.sync_window_layout(show))
      .catch((e) => this.show_alert(`The window could not be resized: ${message_of(e)}`));
  }

  set_hide_done(on) {
    this.hide_done = on;
    try {
      this.storage.setItem(HIDE_DONE_STORAGE_KEY, on ? '1' : '0');
    } catch {
      // Browser storage may be unavailable; the toggle then lasts this run.
    }
    this.$('hide-done').setAttribute('aria-pressed', String(on));
    this.refresh();
    this.render();
    this.focus_cursor(null);
  }

  read_hide_done() {
    try {
      return this.storage.getItem(HIDE_DONE_STORAGE_KEY) === '1';
    } catch {
      return false;
    }
  }

  open_filter() {
    this.$('filter-bar').hidden = false;
    const f = this.$('filter');
    f.focus();
    f.select();
  }

  set_filter(text) {
    this.filter = text;
    this.refresh();
    const count = this.$('filter-count');
    if (text.trim()) {
      const needle = text.trim().toLocaleLowerCase();
      const n = this.rows.filter((r) => r.node.text.toLocaleLowerCase().includes(needle)).length;
      count.textContent = `${n} ${n === 1 ? 'match' : 'matches'}`;
    } else {
      count.textContent = '';
    }
    this.$('list').scrollTop = 0;
    this.render();
  }

  close_filter() {
    this.$('filter-bar').hidden = true;
    if (this.filter) this.set_filter('');
    this.$('filter').value = '';
    this.$('filter-count').textContent = '';
    this.focus_cursor('end');
  }

  copy_markdown() {
    const node = this.cursor_node();
    if (!node) return false;
    const text = to_markdown(node);
    const on_copy = (e) => {
      e.preventDefault();
      e.clipboardData.setData('text/plain', text);
    };
    const count = 1 + tree.subtree_counts(node).total;
    const done = () => this.flash(`Copied ${count} ${count === 1 ? 'task' : 'tasks'} as Markdown`);
    const refused = (e) => this.flash(`The clipboard refused the copy${e ? `: ${message_of(e)}` : ''}`);
    // The copy command where the engine allows it from a key press; else the
    // asynchronous clipboard (the web view may keep the command from pages).
    let copied = false;
    this.doc.addEventListener('copy', on_copy, { once: true });
    try {
      copied = this.doc.execCommand('copy');
    } catch {
      copied = false;
    }
    this.doc.removeEventListener('copy', on_copy);
    if (copied) done();
    else if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).then(done, refused);
    else refused(null);
    return true;
  }

  paste_tasks(text) {
    const row = this.cursor_row();
    const nodes = parse_paste(text);
    if (!nodes.length) return;
    let roots = this.roots;
    const current = this.cursor_node();
    if (row && current && current.text === '' && current.children.length === 0) {
      roots = tree.insert(roots, row.key, 'after', nodes);
      roots = tree.remove(roots, row.key);
    } else if (row) {
      roots = tree.insert(roots, row.key, 'after', nodes);
    } else {
      roots = [...roots, ...nodes];
    }
    let last = nodes[nodes.length - 1];
    while (last.children.length) last = last.children[last.children.length - 1];
    this.commit(roots, { cursor: last[KEY], mode: 'edit', caret: 'end' });
  }

  // ---- new checklist and rename -----------------------------------------

  open_name(mode) {
    if (this.busy) return;
    this.name_mode = mode;
    const form = this.$('name-form');
    const input = this.$('name-input');
    this.$('name-label').textContent = mode === 'create' ? 'Name of the new checklist' : 'Checklist name';
    input.value = mode === 'create' ? 'Checklist' : String(this.client.checklistName ?? '');
    input.placeholder = mode === 'create' ? 'Name of the new checklist' : '';
    this.$('name').hidden = true;
    form.hidden = false;
    input.focus();
    input.select();
  }

  close_name() {
    this.name_mode = null;
    this.$('name-form').hidden = true;
    this.$('name').hidden = false;
  }

  async submit_name() {
    const mode = this.name_mode;
    const name = this.$('name-input').value.trim();
    this.close_name();
    if (!name || (mode === 'rename' && name === this.client.checklistName)) {
      this.focus_cursor(null);
      return;
    }
    this.busy = true;
    this.$('list').inert = true;
    this.clear_alert();
    try {
      // A save still on its way would write the old file after the switch;
      // and a failing one means changes that must not be left behind.
      try {
        await this.queue.settle();
      } catch (e) {
        throw new Error(`Your changes are not saved yet (${message_of(e)}), so the checklist was left as it is.`);
      }
      const state = mode === 'create'
        ? await this.bridge.create_checklist(name)
        : await this.bridge.rename_checklist(name, this.snapshot());
      this.$('list').inert = false;
      this.apply_state(state);
    } catch (e) {
      this.show_alert(mode === 'create'
        ? `The new checklist could not be made: ${message_of(e)}`
        : `The checklist could not be renamed: ${message_of(e)}`);
    } finally {
      this.busy = false;
      this.$('list').inert = false;
      this.show_name();
      this.focus_cursor(null);
    }
  }

  // ---- events --------------------------------------------------------

  draw_shortcuts() {
    const panel = this.$('shortcuts');
    const d = this.doc;
    const h = d.createElement('h2');
    h.textContent = 'Keyboard shortcuts';
    panel.append(h);
    for (const group of shortcut_groups()) {
      const h3 = d.createElement('h3');
      h3.textContent = group.name;
      const dl = d.createElement('dl');
      for (const item of group.items) {
        const dt = d.createElement('dt');
        item.keys.forEach((combo, i) => {
          if (i) {
            const or = d.createElement('span');
            or.className = 'or';
            or.textContent = 'or';
            dt.append(or);
          }
          const kbd = d.createElement('kbd');
          kbd.textContent = combo;
          dt.append(kbd);
        });
        const dd = d.createElement('dd');
        dd.textContent = item.label;
        dl.append(dt, dd);
      }
      panel.append(h3, dl);
    }
  }

  where(target) {
    if (!target || !target.closest) return 'other';
    const row = target.closest('.row');
    if (row) return target.classList.contains('text') ? 'edit' : 'row';
    if (target.matches('input, textarea, select, [contenteditable]')) return 'field';
    // A list with no task to show (and no filter that could be hiding them):
    // keys start its first task, on the page as on the button for that.
    if (this.rows.length === 0 && !this.filter.trim() &&
        (target === this.$('add-task') || !target.matches('button, a'))) return 'empty';
    if (target.matches('button, a')) return 'other';
    return this.cursor !== null ? 'row' : 'other';
  }

  on_keydown(e) {
    if (e.isComposing || e.keyCode === 229) return;
    if (this.busy || !this.client) return;
    const target = e.target;
    if (target === this.$('name-input')) {
      if (e.key === 'Escape') {
        e.preventDefault();
        this.close_name();
        this.focus_cursor(null);
        return;
      }
    }
    if (target === this.$('filter')) {
      if (e.key === 'Escape') {
        e.preventDefault();
        this.close_filter();
        return;
      }
      if (e.key === 'Enter' || e.key === 'ArrowDown') {
        e.preventDefault();
        const needle = this.filter.trim().toLocaleLowerCase();
        const first = this.rows.findIndex((r) => r.node.text.toLocaleLowerCase().includes(needle));
        if (this.rows.length) this.move_cursor(Math.max(0, first));
        return;
      }
    }
    const combo = combo_of(e);
    const where = this.where(target);
    const found = action_for(combo, where);
    if (!found) {
      // Typing on a selected task goes on typing into its text, and typing on
      // an empty list into a new first task: the focus moves before the
      // character lands, so it lands there.
      const typing = e.key.length === 1 && !e.ctrlKey && !e.altKey && !e.metaKey;
      if (typing && where === 'row') ACTIONS.edit.call(this);
      else if (typing && where === 'empty' && e.key !== ' ') this.add_task_to_empty({ typed: true });
      return;
    }
    if (this.run(found.action, found.value, e)) e.preventDefault();
  }

  on_paste(e) {
    const target = e.target;
    if (!target || !target.classList || !target.classList.contains('text') || this.busy) return;
    const text = e.clipboardData ? e.clipboardData.getData('text/plain') : '';
    if (!is_multiline(text)) return;
    e.preventDefault();
    this.paste_tasks(text);
  }

  row_key_of(target) {
    const row = target && target.closest ? target.closest('.row') : null;
    return row && row._key !== undefined ? row._key : null;
  }

  bind_events() {
    const d = this.doc;
    const list = this.$('list');
    d.addEventListener('keydown', (e) => this.on_keydown(e));
    d.addEventListener('paste', (e) => this.on_paste(e));
    list.addEventListener('scroll', () => this.schedule_render(), { passive: true });
    window.addEventListener('resize', () => this.schedule_render());

    list.addEventListener('input', (e) => {
      if (!e.target.classList.contains('text')) return;
      const key = this.row_key_of(e.target);
      if (key === null || this.type_text(key, e.target.value)) return;
      const path = tree.locate(this.roots, key);
      e.target.value = path ? tree.node_at(this.roots, path).text : '';
    });
    list.addEventListener('focusin', (e) => {
      const key = this.row_key_of(e.target);
      if (key === null) return;
      const mode = e.target.classList.contains('text') ? 'edit' : 'row';
      if (key !== this.cursor || mode !== this.mode) {
        if (key !== this.cursor) this.history.seal();
        const was_filtered_away = this.filter && this.cursor !== null;
        this.set_cursor(key, mode);
        if (was_filtered_away) this.refresh();
        this.render();
      }
    });
    list.addEventListener('change', (e) => {
      if (!e.target.classList.contains('check')) return;
      const key = this.row_key_of(e.target);
      if (key !== null) {
        this.set_cursor(key, this.mode);
        this.toggle_done_at(key);
      }
    });
    list.addEventListener('click', (e) => {
      const key = this.row_key_of(e.target);
      if (key === null) return;
      if (e.target.closest('.twisty')) {
        this.set_cursor(key, 'row');
        this.toggle_collapse_of(key);
      }
    });
    list.addEventListener('mousedown', (e) => {
      const bar = e.target.closest && e.target.closest('.progress');
      if (!bar) return;
      const key = this.row_key_of(bar);
      if (key === null) return;
      e.preventDefault();
      const r = bar.querySelector('.progress-bar').getBoundingClientRect();
      const p = Math.round(((e.clientX - r.left) / Math.max(1, r.width)) * 10) * 10;
      this.set_cursor(key, this.mode);
      this.set_progress_of(key, Math.max(0, Math.min(100, p)));
    });
    this.bind_drag(list);

    this.$('name').addEventListener('click', () => this.open_name('rename'));
    this.$('name-form').addEventListener('submit', (e) => {
      e.preventDefault();
      this.submit_name();
    });
    // Clicking away keeps a new name, and drops a new checklist not asked for.
    this.$('name-input').addEventListener('blur', () => {
      if (this.busy) return;
      if (this.name_mode === 'rename') this.submit_name();
      else if (this.name_mode) this.close_name();
    });
    this.$('new-checklist').addEventListener('click', () => this.open_name('create'));
    this.$('filter-button').addEventListener('click', () => this.open_filter());
    this.$('filter').addEventListener('input', (e) => this.set_filter(e.target.value));
    this.$('hide-done').addEventListener('click', () => this.set_hide_done(!this.hide_done));
    this.$('collapse-all').addEventListener('click', () => this.run('toggle_all'));
    this.$('reset-all').addEventListener('click', () => this.run('reset_all'));
    this.$('theme').addEventListener('click', () => this.run('theme'));
    this.$('shortcuts-button').addEventListener('click', () => this.toggle_shortcuts());
    this.$('status-theme').addEventListener('click', () => this.run('status_theme'));
    this.$('hint-close').addEventListener('click', () => {
      this.$('hint').hidden = true;
      this.focus_cursor(null);
    });
    this.$('add-task').addEventListener('click', () => this.new_task_below(null));
    this.$('fatal-retry').addEventListener('click', () => this.start_again());
  }

  async start_again() {
    try {
      const state = await this.bridge.load_state();
      this.$('fatal').hidden = true;
      this.$('app').hidden = false;
      this.view.measure();
      this.apply_state(state);
    } catch (e) {
      this.show_fatal(message_of(e));
    }
  }

  bind_drag(list) {
    let dragging = null;
    let marked = null;
    const unmark = () => {
      if (marked) marked.classList.remove('drop-before', 'drop-after', 'drop-inside');
      marked = null;
    };
    const place = (e) => {
      const row = e.target.closest && e.target.closest('.row');
      if (!row || row._key === undefined || row._key === dragging) return null;
      const r = row.getBoundingClientRect();
      const y = (e.clientY - r.top) / Math.max(1, r.height);
      return { row, where: y < 0.3 ? 'before' : y > 0.7 ? 'after' : 'last' };
    };
    list.addEventListener('dragstart', (e) => {
      const key = this.row_key_of(e.target);
      if (key === null || !e.target.classList.contains('grip')) return;
      dragging = key;
      e.dataTransfer.effectAllowed = 'move';
      e.dataTransfer.setData('text/plain', this.cursor_node_text(key));
    });
    list.addEventListener('dragover', (e) => {
      if (dragging === null) return;
      const p = place(e);
      unmark();
      if (!p) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = 'move';
      marked = p.row;
      marked.classList.add(p.where === 'last' ? 'drop-inside' : `drop-${p.where}`);
    });
    list.addEventListener('dragleave', (e) => {
      if (e.target === marked) unmark();
    });
    list.addEventListener('drop', (e) => {
      if (dragging === null) return;
      const p = place(e);
      unmark();
      const key = dragging;
      dragging = null;
      if (!p) return;
      e.preventDefault();
      this.commit(tree.move_to(this.roots, key, p.row._key, p.where), { cursor: key, mode: 'row' });
    });
    list.addEventListener('dragend', () => {
      dragging = null;
      unmark();
    });
  }

  cursor_node_text(key) {
    const path = tree.locate(this.roots, key);
    const n = path && tree.node_at(this.roots, path);
    return n ? n.text : '';
  }
}

// What each action of the key table does; `this` is the App. Returning
// false lets the key do what it does by default.
export const ACTIONS = {
  new_below(_, e) { return this.new_task_below(e); },
  new_child() { return this.new_child(); },
  start_list() { return this.add_task_to_empty(); },
  edit() {
    if (this.cursor === null) return false;
    this.mode = 'edit';
    this.render();
    this.focus_cursor('end');
    return true;
  },
  select() {
    if (this.cursor === null) return false;
    this.history.seal();
    this.mode = 'row';
    this.render();
    this.focus_cursor(null);
    return true;
  },
  delete_if_empty(_, e) {
    const n = this.cursor_node();
    if (!n || n.text !== '' || n.children.length) return false;
    if (this.rows.length <= 1 && this.roots.length <= 1) return false;
    e.preventDefault();
    return this.delete_task({ focus_previous: true });
  },
  delete() { return this.delete_task(); },
  undo() { this.undo_redo('undo'); return true; },
  redo() { this.undo_redo('redo'); return true; },
  indent() {
    if (this.cursor !== null) this.commit(tree.indent(this.roots, this.cursor));
    return true; // Tab never leaves a task being typed in
  },
  outdent() {
    if (this.cursor !== null) this.commit(tree.outdent(this.roots, this.cursor));
    return true;
  },
  move_up() { if (this.cursor !== null) this.commit(tree.move(this.roots, this.cursor, -1)); return true; },
  move_down() { if (this.cursor !== null) this.commit(tree.move(this.roots, this.cursor, +1)); return true; },
  toggle_collapse() { if (this.cursor !== null) this.toggle_collapse_of(this.cursor); return true; },
  toggle_all() {
    const any_open = (list) => list.some((n) => n.children.length && (!n.collapsed || any_open(n.children)));
    this.commit(tree.set_all_collapsed(this.roots, any_open(this.roots)));
    return true;
  },
  copy_markdown() { return this.copy_markdown(); },
  toggle_done() {
    if (this.cursor === null) return false;
    this.toggle_done_at(this.cursor);
    return true;
  },
  progress(value) { if (this.cursor !== null) this.set_progress_of(this.cursor, value); return true; },
  progress_0() { return ACTIONS.progress.call(this, 0); },
  progress_100() { return ACTIONS.progress.call(this, 100); },
  progress_up() {
    const n = this.cursor_node();
    if (n) this.set_progress_of(this.cursor, Math.min(100, Math.floor(n.progress / 10) * 10 + 10));
    return true;
  },
  progress_down() {
    const n = this.cursor_node();
    if (n) this.set_progress_of(this.cursor, Math.max(0, Math.ceil(n.progress / 10) * 10 - 10));
    return true;
  },
  reset_branch() { if (this.cursor !== null) this.commit(tree.reset_done(this.roots, this.cursor)); return true; },
  reset_all() { this.commit(tree.reset_done(this.roots, null)); return true; },
  prev() {
    const i = this.index.get(this.cursor);
    if (i === undefined) return false;
    this.move_cursor(i - 1, this.mode === 'edit' ? 'end' : null);
    return true;
  },
  next() {
    const i = this.index.get(this.cursor);
    if (i === undefined) return false;
    this.move_cursor(i + 1, this.mode === 'edit' ? 'end' : null);
    return true;
  },
  first() { this.move_cursor(0, null); return true; },
  last() { this.move_cursor(this.rows.length - 1, null); return true; },
  collapse_or_parent() {
    const row = this.cursor_row();
    if (!row) return false;
    const n = row.node;
    if (n.children.length && !n.collapsed && !this.filter) return this.toggle_collapse_of(row.key);
    if (row.parent_key !== null && this.index.has(row.parent_key)) {
      this.move_cursor(this.index.get(row.parent_key), null);
    }
    return true;
  },
  expand_or_child() {
    const row = this.cursor_row();
    if (!row) return false;
    const n = row.node;
    if (n.children.length && n.collapsed && !this.filter) return this.toggle_collapse_of(row.key);
    if (n.children.length) this.move_cursor(this.index.get(row.key) + 1, null);
    return true;
  },
  filter() { this.open_filter(); return true; },
  hide_done() { this.set_hide_done(!this.hide_done); return true; },
  new_checklist() { this.open_name('create'); return true; },
  rename() { this.open_name('rename'); return true; },
  shortcuts() { this.toggle_shortcuts(); return true; },
  focus_mode() {
    this.settings.focusMode = !this.settings.focusMode;
    this.apply_settings();
    this.focus_cursor(null);
    return true;
  },
  theme() {
    this.settings.theme = this.settings.theme === 'dark' ? 'light' : 'dark';
    this.setting_changed();
    return true;
  },
  status() {
    this.settings.showStatus = !this.settings.showStatus;
    this.setting_changed();
    return true;
  },
  status_theme() {
    const i = STATUS_THEMES.indexOf(this.settings.statusTheme);
    this.settings.statusTheme = STATUS_THEMES[(i + 1) % STATUS_THEMES.length];
    this.setting_changed();
    return true;
  },
};
