// The page's controller: holds the client state, the task tree, the cursor
// and the settings; makes each change one undoable step and hands it to the
// save queue; and sends keys to the actions of the key table. The parts of
// the page it drives each live in a module of their own (ui/README.md).

import * as tree from './tree.js';
import { KEY } from './tree.js';
import { History } from './history.js';
import { SaveQueue } from './save_queue.js';
import { Saver } from './saver.js';
import { rebase } from './rebase.js';
import { action_for, combo_of } from './keymap.js';
import { ACTIONS, add_task_to_empty, new_task_below, toggle_done_at } from './actions.js';
import { ON_SELECTION, bind_shift_click } from './selection_actions.js';
import { selected_range, top_most_rows, path_order } from './selection.js';
import { SortMenu } from './sort_menu.js';
import { ListView } from './view.js';
import { RowList } from './rows.js';
import { apply_edit, is_cut, shown_text } from './line_breaks.js';
import { StatusBar } from './status_bar.js';
import { Notices, message_of } from './notices.js';
import { NameForm } from './name_form.js';
import { Choice } from './choice.js';
import { Switcher } from './switcher.js';
import { move_tasks } from './move_tasks.js';
import { SearchAll } from './search_all.js';
import { Agenda } from './agenda.js';
import { local_day, resolve_quick_days } from './task_tokens.js';
import { VersionHistory } from './version_history.js';
import { FilterBar, read_hide_done } from './filter_bar.js';
import { Clipboard } from './clipboard.js';
import { ContextMenu } from './context_menu.js';
import { bind_pointer } from './pointer.js';
import { bind_chip_clicks } from './chips.js';
import { draw_shortcuts } from './shortcuts_panel.js';
import { settings_from, show_settings } from './settings.js';
import { Breadcrumb, find_mark, move_zoom, recall_zoom, remember_zoom, zoom_mark } from './zoom.js';
import { empty_text, hidden_note } from './list_notes.js';
import { OutsideChanges } from './outside_changes.js';
import { forget_gone, move_view, recall_view, remember_view } from './view_memory.js';
import { changed, page_state } from './page_state.js';

// How many rows the first screenful asks for: more than a tall window shows.
const PREVIEW_ROWS = 80;
// An answer this large says how far it has come while it comes.
const LOADING_NOTE_FROM = 4e6;

function megabytes(bytes) {
  return `${Math.round(bytes / 1e6)} MB`;
}

// Why a checklist did not load, in words for the person waiting for it,
// naming it when the first rows named it.
export function load_failure(error, preview) {
  let reason = message_of(error);
  if (error instanceof RangeError || /out of memory/i.test(reason)) {
    reason = `it is too large for the window to hold (${reason})`;
  }
  const named = preview && typeof preview.documentPath === 'string' && preview.documentPath
    ? `“${preview.checklistName}” (${preview.documentPath})` : 'The checklist';
  return `${named} could not be loaded: ${reason}. Try again, or open another checklist.`;
}

// The client state as the page keeps it: without its tasks, which the tree
// takes over, so that the tree as received does not outlive the edits made
// to it.
function without_tasks(state) {
  const { tasks, ...rest } = state;
  return rest;
}

// Where the task with `key` stands in `roots`, by its neighbours: the task
// before it, its parent and the task after it, as marks that find them in
// another version of the tree.
function anchor_of(roots, key) {
  const path = tree.locate(roots, key);
  const list = path.length > 1 ? tree.node_at(roots, path.slice(0, -1)).children : roots;
  const i = path[path.length - 1];
  const mark = (node) => (node ? zoom_mark(roots, node[KEY]) : null);
  return {
    before: mark(list[i - 1]),
    parent: path.length > 1 ? zoom_mark(roots, tree.node_at(roots, path.slice(0, -1))[KEY]) : null,
    after: mark(list[i + 1]),
  };
}

// Where a task anchored by anchor_of goes back in `roots`: after the task
// before it, else first under its parent, else before the task after it,
// else at the end.
function place_of(roots, anchor) {
  const before = find_mark(roots, anchor.before);
  if (before !== null) return { key: before, where: 'after' };
  const parent = find_mark(roots, anchor.parent);
  if (parent !== null) return { key: parent, where: 'first' };
  const after = find_mark(roots, anchor.after);
  if (after !== null) return { key: after, where: 'before' };
  return { key: null, where: 'last' };
}

export class App {
  // `program`: the page's port to the program (checklist_client.js), or
  // null when the page is not connected to it (`not_connected` says why).
  constructor(doc, program, storage, not_connected = 'The page is not connected to Tickwell.') {
    this.doc = doc;
    this.program = program;
    this.not_connected = not_connected;
    this.storage = storage;
    this.$ = (id) => doc.getElementById(id);
    this.client = null;   // the client state last received from the program
    this.settings = null;
    this.roots = [];
    this.row_list = new RowList();
    this.rows = this.row_list.rows;
    this.index = this.row_list; // key -> row index (get, has)
    // The tree's functions, trying first where the rows last saw a task.
    this.tree = tree.with_hint((key) => this.row_list.path_hint(key));
    this.counts = tree.totals([]); // of the tasks the list is drawn from
    // The cursor and its mode, the zoom, the filter, hiding done tasks and
    // the draft (page_state.js), read through the getters below and changed
    // only through change().
    this.page_state = page_state({ hide_done: read_hide_done(storage) });
    this.busy = false;     // a create or rename is on its way
    this.typed_key = null; // the task last typed in, until the cursor leaves it
    this.read_only = false; // the program cannot write the checklist shown
    this.history = new History();
    this.saver = new Saver(program);
    this.queue = new SaveQueue({
      send: (snapshot) => this.saver.send(snapshot),
      snapshot: () => this.save_snapshot(),
      on_change: () => this.show_save_state(),
      on_saved: (result, version) => this.outside.saved(result, version),
    });
    this.outside = new OutsideChanges(this);
    this.view = new ListView(doc, this.$('list'), this.$('spacer'));
    this.status_bar = new StatusBar(doc);
    this.notices = new Notices(doc);
    this.name_form = new NameForm(this);
    this.choice = new Choice(this);
    // What the lists to pick from need of the page (picker.js, switcher.js).
    this.pickers = {
      doc, $: this.$, program,
      busy: () => this.busy,
      while_busy: (work) => this.while_busy(work),
      focus_cursor: (caret) => this.focus_cursor(caret),
      run: (name) => this.run(name),
      change_checklist: (call, failed) => this.change_checklist(call, failed),
      rename_shown: () => this.name_form.open('rename'),
      checklists_known: (known) => this.checklists_known(known),
      show_alert: (message) => this.show_alert(message),
      flash: (message, undo = null) => this.notices.flash(message, undo),
      move_to: (ids, target) => move_tasks(this, ids, target),
    };
    this.switcher = new Switcher(this.pickers);
    this.search = new SearchAll(this);
    this.agenda = new Agenda(this, (id) => {
      const key = tree.find_id(this.roots, id);
      return key !== null && toggle_done_at(this, key);
    });
    this.versions = new VersionHistory(this);
    this.filter_bar = new FilterBar({
      $: this.$, storage,
      filter: () => this.filter,
      hide_done: () => this.hide_done,
      rows: () => this.rows,
      show_list: (view) => this.show_list(view),
      move_cursor: (index) => this.move_cursor(index),
      focus_cursor: (caret) => this.focus_cursor(caret),
      back_to_list: () => this.back_to_list(),
      render: () => this.render(),
    });
    this.clipboard = new Clipboard(this);
    this.breadcrumb = new Breadcrumb(this);
    this.menu = new ContextMenu(this);
    this.sort_menu = new SortMenu(this);
    this.render_pending = false;
  }

  // ---- what the page is on ---------------------------------------------

  get cursor() {
    return this.page_state.cursor;
  }

  get mode() {
    return this.page_state.mode;
  }

  get zoom() {
    return this.page_state.zoom;
  }

  get zoom_mark() {
    return this.page_state.zoom_mark;
  }

  get left() {
    return this.page_state.left;
  }

  get filter() {
    return this.page_state.filter;
  }

  get hide_done() {
    return this.page_state.hide_done;
  }

  get draft_key() {
    return this.page_state.draft_key;
  }

  get anchor() {
    return this.page_state.anchor;
  }

  get done_last() {
    return this.page_state.done_last;
  }

  // ---- the tasks selected together (selection.js) ----------------------

  // The first and last index of the rows selected together, or null when no
  // more than the cursor's task is selected.
  selection_range() {
    return selected_range(this.row_list, this.anchor, this.cursor);
  }

  // The rows of the selected tasks that no other selected task lies above
  // (a selected branch counts once), in the order of the tree; with no run
  // selected, the cursor's row alone; none without a cursor.
  selected_rows() {
    const r = this.selection_range();
    if (!r) {
      const row = this.cursor_row();
      return row ? [row] : [];
    }
    const top = top_most_rows(this.rows, r.from, r.to);
    if (!this.done_last) return top;
    const paths = new Map(top.map((row) => [row, this.row_list.path_of_row(row)]));
    return top.sort((a, b) => path_order(paths.get(a), paths.get(b)));
  }

  // The keys of those tasks (the page's own keys, tree.KEY).
  selected_keys() {
    return this.selected_rows().map((row) => row.key);
  }

  // The ids of those tasks, as the file has them: what an action on "the
  // selected tasks" (moving them to another checklist) takes.
  selected_branches() {
    return this.selected_rows().map((row) => row.node.id);
  }

  // The one way the page state changes: `changes` names the fields and their
  // new values.
  change(changes) {
    const before = this.page_state;
    this.page_state = changed(before, changes);
    // Leaving a task typed in: its quick days become ISO days.
    if (before.cursor !== null && before.cursor === this.typed_key &&
        (this.page_state.cursor !== before.cursor || (before.mode === 'edit' && this.page_state.mode !== 'edit'))) {
      this.typed_key = null;
      queueMicrotask(() => this.write_quick_days(before.cursor));
    }
    if (this.page_state.cursor !== before.cursor || this.page_state.hide_done !== before.hide_done ||
        this.page_state.done_last !== before.done_last) {
      this.remember_view_soon();
    }
  }

  // `due:tomorrow`, `due:fri`, `t:+3d` and the like in the task `key` written
  // as the ISO day they mean today, as one step of their own.
  write_quick_days(key) {
    const path = this.tree.locate(this.roots, key);
    if (!path || this.busy) return;
    const text = tree.node_at(this.roots, path).text;
    const resolved = resolve_quick_days(text, local_day());
    if (resolved !== text) this.commit(this.tree.set_text(this.roots, key, resolved), { cursor: this.cursor, mode: this.mode });
  }

  // ---- the view left on each checklist (view_memory.js) ------------------

  // Remembers the view of the checklist shown: at once, or a moment after
  // the last of a run of changes (keys held down, a scroll).
  remember_view_now() {
    clearTimeout(this.view_timer);
    this.view_timer = null;
    if (!this.client || this.client.hasDocument === false || this.showing_view) return;
    remember_view(this.storage, this.client.documentPath, {
      hide_done: this.hide_done,
      scroll: this.$('list').scrollTop,
      cursor: this.cursor !== null ? zoom_mark(this.roots, this.cursor) : null,
      done_last: this.done_last,
    });
  }

  remember_view_soon() {
    if (this.view_timer) return;
    this.view_timer = setTimeout(() => this.remember_view_now(), 300);
  }

  // ---- start and state -------------------------------------------------

  async start() {
    this.bind_events();
    draw_shortcuts(this.doc, this.$('shortcuts'));
    if (!this.program) {
      this.show_fatal(this.not_connected);
      return;
    }
    // A closing window waits until the last save is on disk, and asks
    // whether to close when saves fail.
    this.program.report_saves(() => ({ status: this.queue.status(), error: this.queue.error }));
    this.program.on_progress((p) => this.show_loading(p));
    let first = null;
    try {
      // The first screenful comes first, and shows while the whole checklist
      // (which for a large one takes a while) is on its way.
      const preview = this.program.load_preview(PREVIEW_ROWS);
      const loading = this.program.load_state();
      const status = this.document_status(); // answered right after the load
      this.show_preview(first = await preview.catch(() => null));
      const state = await loading;
      this.end_loading();
      performance.mark('tickwell-loaded');
      this.$('fatal').hidden = true;
      this.$('app').hidden = false;
      this.end_preview();
      this.view.measure();
      this.apply_state(state);
      this.show_document_status(await status);
      this.show_welcome_hint();
    } catch (e) {
      this.end_loading();
      this.show_fatal(load_failure(e, first));
    }
    performance.mark('tickwell-rendered');
    this.doc.documentElement.dataset.ready = 'true';
  }

  // Shows the first rows of the checklist from `state` (what load_preview
  // gives: its first tasks only) as they will show, until the whole
  // checklist has come: nothing on the page takes a key or a click
  // meanwhile (this.client stays null), so no edit is made to part of a
  // checklist, and no count is shown, since the part cannot give them. Not
  // shown when the checklist was left zoomed into a branch, which the
  // first rows need not hold.
  show_preview(state) {
    if (!state || typeof state !== 'object' || !Array.isArray(state.tasks) || this.client) return;
    if (recall_zoom(this.storage, state.documentPath)) return;
    show_settings(this.doc, settings_from(state));
    const app = this.$('app');
    app.inert = true;
    app.classList.add('preview');
    this.$('fatal').hidden = true;
    app.hidden = false;
    this.view.measure();
    const rows = new RowList();
    rows.update(tree.adopt(state.tasks), { hide_done: this.hide_done });
    this.view.render(rows.rows, { cursor: null, mode: 'row', filtering: false, index: rows, read_only: true });
  }

  end_preview() {
    const app = this.$('app');
    if (!app.classList.contains('preview')) return;
    app.inert = false;
    app.classList.remove('preview');
    this.view.clear();
  }

  // How far a large answer has come ({received, total} in bytes), shown
  // until end_loading.
  show_loading({ received, total }) {
    if (!(total >= LOADING_NOTE_FROM)) return;
    const note = this.$('loading');
    note.hidden = false;
    note.textContent = `Loading… ${megabytes(received)} of ${megabytes(total)}`;
  }

  end_loading() {
    this.$('loading').hidden = true;
  }

  show_fatal(message) {
    this.end_preview();
    this.$('app').hidden = true;
    this.$('fatal').hidden = false;
    this.$('fatal-message').textContent = message;
  }

  leave_fatal() {
    this.$('fatal').hidden = true;
    this.$('app').hidden = false;
    this.view.measure();
  }

  async start_again() {
    try {
      const state = await this.program.load_state();
      this.end_loading();
      this.leave_fatal();
      this.apply_state(state);
      this.show_document_status(await this.document_status());
    } catch (e) {
      this.end_loading();
      this.show_fatal(load_failure(e, this.client));
    }
  }

  // What the program says about the checklist it just gave: { readOnly,
  // message }, or null when it cannot say.
  async document_status() {
    try {
      return await this.program.document_status();
    } catch {
      return null;
    }
  }

  // A checklist the program cannot write is shown read-only: a plain note
  // says why, no edit is taken, and only the display settings are saved, so
  // nothing the user did not change is ever reported as not saved. A
  // checklist made in place of one that could not be opened says so.
  show_document_status(status) {
    const message = status && typeof status.message === 'string' ? status.message : '';
    this.read_only = !!status && status.readOnly === true;
    this.saver.settings_only = this.read_only;
    this.$('app').classList.toggle('read-only', this.read_only);
    const note = this.$('document-note');
    note.textContent = this.read_only ? message || 'This checklist is read-only.' : '';
    note.hidden = !this.read_only;
    this.$('save-as-new').hidden = !this.read_only;
    this.$('document-bar').hidden = !this.read_only;
    if (this.read_only && this.draft_key !== null) {
      this.roots = this.roots.filter((t) => t[KEY] !== this.draft_key);
      this.change({ draft_key: null });
      this.refresh();
    }
    if (!this.read_only && message) this.show_alert(message);
    this.show_save_state();
    this.render();
  }

  // Takes a client state from the program: the settings, the checklist and
  // its path. Undo history belongs to the checklist shown before, so it goes.
  // With `same_list` (the checklist shown, renamed) the cursor, the filter
  // and the scroll stay where they were.
  apply_state(state, same_list = false) {
    if (!state || typeof state !== 'object') throw new Error('Tickwell sent no checklist.');
    if (!same_list) this.remember_view_now();
    // What is restored is not remembered again on the way.
    this.showing_view = true;
    const left = same_list ? null : recall_view(this.storage, state.documentPath);
    // A checklist without a view left shows its done tasks; at the start,
    // as done tasks were hidden before views were kept per checklist.
    const hide_done = left ? left.hide_done : this.client === null && read_hide_done(this.storage);
    const cursor_mark = same_list && this.cursor !== null ? zoom_mark(this.roots, this.cursor) : left?.cursor ?? null;
    const scroll = same_list ? this.$('list').scrollTop : left?.scroll ?? 0;
    this.client = without_tasks(state);
    this.outside.reset();
    this.settings = settings_from(state);
    this.roots = tree.adopt(state.tasks);
    this.saver.reset(this.roots);
    this.history.clear();
    this.queue.reset();
    this.change({ draft_key: null });
    if (!same_list) {
      this.change({ filter: '', done_last: left ? left.done_last : false });
      this.filter_bar.reset();
      this.filter_bar.show_hide_done(hide_done);
    }
    if (state.hasDocument !== false) this.add_draft_if_empty();
    this.change({ zoom_mark: recall_zoom(this.storage, state.documentPath) });
    this.change({ zoom: find_mark(this.roots, this.zoom_mark) });
    if (this.zoom === null) this.change({ zoom_mark: null });
    this.apply_settings();
    this.refresh();
    const kept = cursor_mark ? find_mark(this.roots, cursor_mark) : null;
    if (kept !== null && this.index.has(kept)) {
      this.change({ cursor: kept });
    } else {
      this.set_cursor(this.rows.length ? this.rows[0].key : null, 'edit');
    }
    this.name_form.show_name();
    this.render(); // sizes the list, so that the scroll left can be taken
    this.$('list').scrollTop = scroll;
    this.render();
    this.focus_cursor('end');
    this.showing_view = false;
  }

  // An empty checklist that can be written gets an untouched first task to
  // type into (draft_key), which is saved once something is typed.
  add_draft_if_empty() {
    if (this.roots.length > 0 || this.read_only) return;
    const draft = tree.new_task('');
    this.roots = [draft];
    this.change({ draft_key: draft[KEY] });
  }

  // Shows another checklist: the one `call` gets from the program (opening,
  // making, renaming or moving one to the trash), once the changes still on
  // their way are saved, since a save after the switch would go to the old
  // file. `failed` starts the message shown when it cannot be done;
  // `same_list`: the state is the checklist shown, renamed (apply_state).
  // Returns the state shown, or null (also when `call` gives none: nothing
  // to show).
  async change_checklist(call, failed, same_list = false) {
    if (this.busy) return null;
    this.busy = true;
    this.$('list').inert = true;
    this.clear_alert();
    try {
      try {
        await this.queue.settle();
      } catch (e) {
        throw new Error(`Your changes are not saved yet (${message_of(e)}), so the checklist was left as it is.`);
      }
      const state = await call();
      this.end_loading();
      this.$('list').inert = false;
      if (state) {
        if (!this.$('fatal').hidden) this.leave_fatal();
        this.apply_state(state, same_list);
        this.show_document_status(await this.document_status());
      }
      return state || null;
    } catch (e) {
      this.end_loading();
      this.show_alert(`${failed}: ${message_of(e)}`);
      return null;
    } finally {
      this.busy = false;
      this.$('list').inert = false;
      this.name_form.show_name();
      this.focus_cursor(null);
    }
  }

  // Runs `work` (a function giving a Promise) as a change to the
  // checklists that nothing else may start meanwhile; resolves when it is done.
  async while_busy(work) {
    this.busy = true;
    try {
      await work();
    } finally {
      this.busy = false;
    }
  }

  // Keeps the tasks of the read-only checklist shown in a new checklist of
  // the checklists folder, which then opens; the file shown stays as it is.
  async save_as_new() {
    if (!this.read_only) return;
    const state = await this.change_checklist(() => this.program.save_as_new_checklist(),
      'The new checklist could not be made');
    if (state) this.flash(`Saved as the new checklist "${state.checklistName}"`);
  }

  // Selects the task with `id` and brings it into view: out of a zoom or a
  // filter that hides it, done tasks shown when it is one, and its ancestors
  // expanded (one step to undo). Returns whether the task is there.
  reveal_task(id) {
    const key = tree.find_id(this.roots, id);
    if (key === null) {
      this.flash('That task is no longer in the checklist');
      return false;
    }
    if (this.zoom !== null && !this.tree.is_within(this.roots, this.zoom, key)) {
      this.change({ zoom: null, zoom_mark: null });
      remember_zoom(this.storage, this.client.documentPath, null);
    }
    if (this.filter) {
      this.filter_bar.reset();
      this.change({ filter: '' });
    }
    const path = this.tree.locate(this.roots, key);
    const chain = path.map((_, d) => tree.node_at(this.roots, path.slice(0, d + 1)));
    if (this.hide_done && chain.some(tree.is_done)) this.filter_bar.set_hide_done(false);
    let roots = this.roots;
    for (const ancestor of chain.slice(0, -1)) {
      if (ancestor.collapsed) roots = this.tree.set_collapsed(roots, ancestor[KEY], false);
    }
    if (!this.commit(roots, { cursor: key, mode: 'row' })) {
      this.history.seal();
      this.set_cursor(key, 'row');
      this.refresh();
      this.render();
      this.focus_cursor(null);
    }
    return true;
  }

  // The switcher, the search or the history when one is open, else null.
  open_picker() {
    for (const p of [this.switcher.picker, this.search.picker, this.agenda.picker, this.versions.picker]) {
      if (p.is_open()) return p;
    }
    return null;
  }

  // Takes the checklist as merged with changes made elsewhere, keeping what
  // the page is on: the cursor on the same task (else the row where it was),
  // the caret, the zoom, the scroll and the page's own settings. The undo
  // history goes: undoing would take back the other side's changes as if
  // they were this window's. `revision` names the tree for the next save,
  // when the program gave one with the state. True when the task being
  // typed in was not in it (deleted elsewhere) and was kept.
  take_state(state, revision = null, rebased = null) {
    const list = this.$('list');
    const scroll = list.scrollTop;
    const had_focus = list.contains(this.doc.activeElement);
    const input = this.cursor === null ? null : this.view.text_input(this.cursor);
    const caret = input && this.doc.activeElement === input ? input.selectionStart : 'end';
    const cursor_mark = this.cursor === null ? null : zoom_mark(this.roots, this.cursor);
    // The task whose text has the keys, and where it stands: kept should the
    // state taken not hold it (deleted elsewhere while being typed in).
    const typed_in = input && this.doc.activeElement === input ? this.cursor_node() : null;
    const typed_at = typed_in ? anchor_of(this.roots, this.cursor) : null;
    const before = this.cursor === null ? 0 : (this.index.get(this.cursor) ?? 0);
    const from = this.client.documentPath;
    this.client = without_tasks(state);
    if (from !== state.documentPath) this.renamed(from, state.documentPath);
    this.roots = rebased ? rebased.roots : tree.adopt(state.tasks);
    this.row_list.forget();
    this.saver.reset(rebased ? rebased.onto : this.roots, revision);
    this.history.clear();
    this.change({ draft_key: null });
    this.add_draft_if_empty();
    this.change({ cursor: cursor_mark ? find_mark(this.roots, cursor_mark) : null });
    this.refresh();
    const lost = typed_in !== null && this.cursor === null;
    if (this.cursor === null && this.rows.length) this.change({ cursor: this.rows[Math.min(before, this.rows.length - 1)].key });
    this.name_form.show_name();
    list.scrollTop = scroll;
    this.render();
    if (lost) {
      // The edit wins over the delete, as in the program's merge: the task
      // comes back where it stood, as one step Ctrl+Z takes back, and the
      // keys go on into it, never into another task.
      const { key, where } = place_of(this.roots, typed_at);
      this.commit(tree.insert(this.roots, key, where, [typed_in]), { cursor: typed_in[KEY], mode: 'edit', caret });
    } else if (had_focus) {
      this.focus_cursor(caret);
    }
    return lost;
  }

  // Takes the checklist as merged with changes made elsewhere by a save of
  // `sent`, while the page has edited it since: the edits are replayed onto
  // it and saved as changes against it. False, taking nothing, when they
  // cannot be replayed, or the state is another checklist's (renamed).
  take_rebased(result, sent) {
    const state = result.state;
    if (!sent || this.draft_key !== null || state.documentPath !== this.client.documentPath) return false;
    const onto = tree.adopt(state.tasks);
    const roots = rebase(sent, this.roots, onto);
    if (roots === null) return false;
    this.take_state(state, result.revision, { onto, roots });
    this.queue.changed();
    return true;
  }

  // The client state to save: the record received, with the page's changes.
  // The path is always the one the program gave for this checklist.
  snapshot() {
    const { state, roots } = this.save_snapshot();
    return { ...state, tasks: tree.plain(roots) };
  }

  // The same as its parts, the state without its tasks and the task list,
  // copying no task: what a save needs to send either the whole state or
  // only the changes.
  save_snapshot() {
    const c = this.client;
    const roots = this.draft_key === null ? this.roots : this.roots.filter((t) => t[KEY] !== this.draft_key);
    const base = this.saver.revision;
    const state = {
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
      // The revision of the tree the program holds for the page, when it
      // named one (saver.js): the base of the merge.
      ...(base === null ? {} : { baseRevision: base }),
    };
    return { state, roots };
  }

  // ---- edits ---------------------------------------------------------

  // Makes `roots` the tree, as one undoable step (merged with the previous
  // step when `merge` names the same run of typing), and saves it.
  commit(roots, { merge = null, cursor = this.cursor, mode = this.mode, caret = null } = {}) {
    if (roots === this.roots || this.busy) return false;
    if (!this.editable()) return false;
    // Zoomed in, an edit that would take the task out of the branch shown
    // (an outdent or a move past its edge) is not made, as at the top.
    if (this.zoom !== null && cursor !== null && this.tree.locate(roots, cursor) &&
        !this.tree.is_within(roots, this.zoom, cursor)) return false;
    this.clear_alert();
    this.notices.withdraw_undo();
    this.history.record(this.undo_point(), merge);
    this.roots = roots;
    this.change({ draft_key: null });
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

  // The program always sends a checklist; should it ever send none, there
  // is no file to save edits to, so none are taken; nor are they for a
  // checklist it cannot write.
  editable() {
    if (this.read_only) {
      this.flash('This checklist is read-only.');
      return false;
    }
    if (this.client && this.client.hasDocument === true) return true;
    this.show_alert('No checklist is open: press Ctrl+N to make one.');
    return false;
  }

  // Takes the text of a task's field after typing (line breaks as "\n");
  // returns false when the edit is not taken (the field then shows the
  // task's text again).
  type_text(key, value) {
    const path = this.path_of(key);
    if (!path || this.busy || !this.editable()) return false;
    // A field showing part of its text never replaces the whole.
    if (is_cut(tree.node_at(this.roots, path).text)) return false;
    this.clear_alert();
    this.notices.withdraw_undo();
    const text = apply_edit(tree.node_at(this.roots, path).text, value);
    const roots = this.tree.set_fields(this.roots, key, { text }, path);
    this.history.record(this.undo_point(), `text:${key}`);
    this.roots = roots;
    const was_draft = this.draft_key !== null;
    this.change({ draft_key: null });
    if (was_draft) this.show_counts(); // the first task of an empty list now counts
    // Typing changes no structure: the rows take the new records.
    const i = this.index.get(key);
    if (i !== undefined) this.row_list.retext(roots, i, path);
    this.set_cursor(key, 'edit');
    this.render();
    this.queue.changed();
    return true;
  }

  undo_redo(which) {
    const current = { roots: this.roots, cursor: this.cursor };
    const step = which === 'undo' ? this.history.undo(current) : this.history.redo(current);
    if (!step) return false;
    this.notices.withdraw_undo();
    this.roots = step.roots;
    this.change({ draft_key: null, cursor: step.cursor });
    this.refresh();
    this.render();
    this.focus_cursor('end');
    this.queue.changed();
    return true;
  }

  setting_changed() {
    this.apply_settings();
    this.queue.changed();
  }

  // ---- rows and cursor -------------------------------------------------

  // Rebuilds the rows from the tree, keeping the cursor on screen.
  refresh() {
    const before = this.cursor !== null ? this.index.get(this.cursor) : undefined;
    // While filtering, the task being worked on in the list stays shown even
    // when it stops matching; leaving it lets it go.
    const in_list = this.$('list').contains(this.doc.activeElement);
    this.find_zoom();
    this.row_list.update(this.roots, {
      filter: this.filter, hide_done: this.hide_done, keep: this.filter && in_list ? this.cursor : null,
      within: this.zoom, done_last: this.done_last,
    });
    const rows = this.row_list.rows;
    this.rows = rows;
    this.counts = this.row_list.counts;
    if (this.cursor !== null && !this.index.has(this.cursor)) {
      // The cursor's task went out of view. Folded away: its nearest shown
      // ancestor takes the cursor. Ticked off while done tasks are hidden,
      // or gone: the row now where it was.
      const path = this.tree.locate(this.roots, this.cursor);
      let key = null;
      const chain = path ? path.map((_, d) => tree.node_at(this.roots, path.slice(0, d + 1))) : [];
      if (path && !(this.hide_done && chain.some(tree.is_done))) {
        for (let d = chain.length - 2; d >= 0 && key === null; d--) {
          if (this.index.has(chain[d][KEY])) key = chain[d][KEY];
        }
      }
      if (key === null && rows.length) key = rows[Math.min(before ?? 0, rows.length - 1)].key;
      this.change({ cursor: key, left: key === null ? this.cursor : null });
    }
    this.show_counts();
  }

  // What the list shows from now on: `filter` (the text the tasks shown
  // hold) and `hide_done` (done tasks left out), either left out to keep it.
  show_list({ filter = this.filter, hide_done = this.hide_done }) {
    this.change({ filter, hide_done });
    this.refresh();
  }

  // ---- zoom --------------------------------------------------------------

  // Shows the subtasks of the task with `key` alone (null: the whole list),
  // the cursor on the task with key `cursor` (when shown), and remembers the
  // zoom for this checklist.
  zoom_to(key, cursor) {
    this.change({ zoom: key, zoom_mark: key === null ? null : zoom_mark(this.roots, key) });
    remember_zoom(this.storage, this.client.documentPath, this.zoom_mark);
    this.history.seal();
    this.change({ cursor });
    this.$('list').scrollTop = 0;
    this.refresh();
    this.render();
    if (this.cursor !== null) this.focus_cursor('end');
    else if (!this.$('add-task').hidden) this.$('add-task').focus();
  }

  // Keeps the zoom on a task that is there. The task zoomed into may be gone
  // (its making undone, or the checklist changed): the zoom then goes to its
  // nearest ancestor still there, or out to the whole list.
  find_zoom() {
    if (this.zoom !== null && !this.tree.locate(this.roots, this.zoom)) {
      const { ids, at } = this.zoom_mark || { ids: [], at: [] };
      let key = null;
      for (let n = ids.length; n > 0 && key === null; n--) {
        key = find_mark(this.roots, { ids: ids.slice(0, n), at: at.slice(0, n) });
      }
      this.change({ zoom: key, zoom_mark: key === null ? null : zoom_mark(this.roots, key) });
      remember_zoom(this.storage, this.client.documentPath, this.zoom_mark);
    }
    this.breadcrumb.show(this.roots, this.zoom, this.client ? this.client.checklistName : '');
  }

  // A renamed checklist keeps its zoom under its new path.
  renamed(from, to) {
    move_zoom(this.storage, from, to);
    move_view(this.storage, from, to);
  }

  // What the program says of the checklists there are: the view and the
  // zoom of one that is gone are forgotten.
  checklists_known({ gone = [], listed = null }) {
    forget_gone(this.storage, { gone, listed });
  }

  set_cursor(key, mode = this.mode) {
    this.change({ cursor: key, mode });
  }

  // The path of the task with `key`: its row's when it shows, which needs
  // no walk of the tree; else found by one.
  path_of(key) {
    return this.tree.locate(this.roots, key);
  }

  cursor_row() {
    const i = this.cursor === null ? undefined : this.index.get(this.cursor);
    return i === undefined ? null : this.rows[i];
  }

  // The task zoomed into, or null.
  zoom_node() {
    const path = this.zoom === null ? null : this.tree.locate(this.roots, this.zoom);
    return path ? tree.node_at(this.roots, path) : null;
  }

  cursor_node() {
    const path = this.cursor === null ? null : this.path_of(this.cursor);
    return path ? tree.node_at(this.roots, path) : null;
  }

  render() {
    const empty = this.rows.length === 0;
    this.$('empty').hidden = !empty;
    if (empty) {
      this.$('empty-text').textContent = empty_text(this.counts, { filtering: this.filter !== '', zoomed: this.zoom !== null });
      // A task added under a filter that hides every task would not show.
      this.$('add-task').hidden = this.filter.trim() !== '';
    }
    this.view.render(this.rows, {
      cursor: this.cursor, mode: this.mode, filtering: this.filter !== '', query: this.filter.trim(), index: this.row_list,
      read_only: this.read_only, selected: this.selection_range(),
    });
    const note = this.$('hidden-note');
    const said = hidden_note(this.counts, this.hide_done);
    note.hidden = said === '';
    if (said !== note.textContent) note.textContent = said;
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
      const input = this.view.text_input(this.cursor);
      if (this.doc.activeElement !== input) input.focus({ preventScroll: true });
      if (caret !== null) {
        const at = caret === 'end' ? input.value.length : caret === 'start' ? 0 : Math.min(caret, input.value.length);
        input.setSelectionRange(at, at);
      }
    } else if (this.doc.activeElement !== el) {
      el.focus({ preventScroll: true });
    }
  }

  // Back to the list from wherever the keys were (a closed bar, panel or
  // menu): the cursor's task selected and focused, or when no task is
  // selected the one left when the rows last showed none, or the first row.
  back_to_list() {
    if (this.cursor === null || !this.index.has(this.cursor)) {
      const left = this.left !== null && this.index.has(this.left) ? this.left : null;
      if (left === null && !this.rows.length) {
        if (!this.$('add-task').hidden) this.$('add-task').focus();
        return;
      }
      this.change({ cursor: left ?? this.rows[0].key, left: null });
    }
    this.history.seal();
    this.set_cursor(this.cursor, 'row');
    this.render();
    this.focus_cursor(null);
  }

  move_cursor(index, caret = 'end') {
    if (!this.rows.length) return;
    const i = Math.max(0, Math.min(this.rows.length - 1, index));
    this.history.seal();
    this.set_cursor(this.rows[i].key);
    // While filtering, the cursor's task stays shown even when it does not
    // match; leaving it lets it go.
    if (this.filter) this.refresh();
    this.render();
    this.focus_cursor(caret);
  }

  // ---- what the page shows besides the rows ------------------------------

  apply_settings() {
    show_settings(this.doc, this.settings);
    this.status_bar.show_settings(this.settings);
    this.$('hide-done').setAttribute('aria-pressed', String(this.hide_done));
    this.show_save_state();
  }

  show_counts() {
    const t = this.counts;
    // The untouched first task of an empty checklist is no task yet.
    const shown = this.draft_key === null || this.zoom !== null ? t.total : t.total - 1;
    const overall = tree.percent_done({ ...t, total: shown });
    this.status_bar.show_counts({ done: t.done, total: shown, overall });
  }

  show_save_state() {
    const status = this.queue.status();
    const error = status === 'failed' ? this.queue.error.replace(/[.\s]+$/u, '') : null;
    const shown = status !== 'saved' ? status : this.read_only ? 'read-only' : this.outside.deleted ? 'deleted' : status;
    this.status_bar.show_save_state(shown, error);
    this.notices.show_save_failure(error);
  }

  show_alert(message) {
    this.notices.show_alert(message);
  }

  clear_alert() {
    if (this.notices.clear_alert()) this.show_save_state();
  }

  flash(message) {
    this.notices.flash(message);
  }

  // After a change that took away more than the user may have meant (a
  // branch deleted, ticks cleared): says what went, with a button to undo it.
  offer_undo(message) {
    this.notices.flash(message, () => this.undo_redo('undo'));
  }

  // Hides the first banner shown of the alert, the read-only note and the
  // welcome hint (Escape); returns whether there was one.
  dismiss_banner() {
    if (this.notices.dismiss_alert()) return true;
    for (const id of ['document-bar', 'hint']) {
      if (!this.$(id).hidden) {
        this.$(id).hidden = true;
        return true;
      }
    }
    return false;
  }

  // Puts the focus on the welcome hint's "Got it" when the hint shows;
  // true always, so the key that asked does nothing else.
  focus_hint() {
    if (!this.$('hint').hidden) this.$('hint-close').focus();
    return true;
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
      .then(() => this.program.sync_window_layout(show))
      .catch((e) => this.show_alert(`The window could not be resized: ${message_of(e)}`));
  }

  // ---- dispatch --------------------------------------------------------

  // Runs action `name` of the key table; returns whether it took the key.
  run(name, value, event) {
    // Several tasks selected: the actions that take them all take them.
    const a = (ON_SELECTION[name] && this.selection_range() ? ON_SELECTION[name] : null) || ACTIONS[name];
    if (!a) return false;
    return a(this, value, event) !== false;
  }

  // Where a key lands: 'edit' (a task's text), 'row' (a selected task),
  // 'empty' (a list with no task to show), 'field' (another text field) or
  // 'other'.
  where(target) {
    if (!target || !target.closest) return 'other';
    const row = target.closest('.row');
    if (row) return this.view.is_text(target) ? 'edit' : 'row';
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
    if (target === this.$('name-input') && e.key === 'Escape') {
      e.preventDefault();
      this.name_form.close();
      this.back_to_list();
      return;
    }
    if (target === this.$('filter') && this.filter_bar.on_key(e)) return;
    const combo = combo_of(e);
    const where = this.where(target);
    // Escape on the page dismisses a banner as well as doing what it does
    // there; where it does nothing else it leads back to the list.
    const escape = combo === 'Escape' && where !== 'field';
    if (escape) this.dismiss_banner();
    const found = action_for(combo, where);
    if (escape && (!found || !this.run(found.action, found.value, e))) {
      e.preventDefault();
      this.back_to_list();
      return;
    }
    if (escape) {
      e.preventDefault();
      return;
    }
    if (!found) {
      // Typing on a selected task goes on typing into its text, and typing on
      // an empty list into a new first task: the focus moves before the
      // character lands, so it lands there.
      const typing = e.key.length === 1 && !e.ctrlKey && !e.altKey && !e.metaKey;
      if (typing && where === 'row') this.run('edit');
      else if (typing && where === 'empty' && e.key !== ' ') add_task_to_empty(this, { typed: true });
      return;
    }
    if (this.run(found.action, found.value, e)) e.preventDefault();
  }

  bind_events() {
    const d = this.doc;
    const list = this.$('list');
    d.addEventListener('keydown', (e) => this.on_keydown(e));
    list.addEventListener('scroll', () => {
      // The welcome hint has said its piece once the list is long enough to
      // scroll: it goes, rather than sit over the rows scrolling under it.
      if (list.scrollTop > 0 && !this.$('hint').hidden) this.$('hint').hidden = true;
      this.schedule_render();
      this.remember_view_soon();
    }, { passive: true });
    window.addEventListener('resize', () => this.schedule_render());
    window.addEventListener('pagehide', () => this.remember_view_now());

    list.addEventListener('input', (e) => {
      if (!this.view.is_text(e.target)) return;
      const key = this.view.key_of(e.target);
      if (key === null) return;
      if (this.type_text(key, e.target.value)) {
        this.typed_key = key;
        return;
      }
      const path = this.tree.locate(this.roots, key);
      e.target.value = path ? shown_text(tree.node_at(this.roots, path).text) : '';
    });
    list.addEventListener('focusin', (e) => {
      const key = this.view.key_of(e.target);
      if (key === null) return;
      const mode = this.view.is_text(e.target) ? 'edit' : 'row';
      if (key !== this.cursor || mode !== this.mode) {
        if (key !== this.cursor) this.history.seal();
        const was_filtered_away = this.filter && this.cursor !== null;
        this.set_cursor(key, mode);
        if (was_filtered_away) this.refresh();
        this.render();
      }
    });
    bind_pointer(this, list);
    bind_shift_click(this, list);
    bind_chip_clicks(list, (query) => this.filter_bar.open_with(query));
    this.clipboard.bind();
    this.menu.bind();
    this.sort_menu.bind();
    this.name_form.bind();
    this.choice.bind();
    this.switcher.bind();
    this.search.bind();
    this.agenda.bind();
    this.versions.bind();
    this.filter_bar.bind();
    this.breadcrumb.bind((key, cursor) => this.zoom_to(key, cursor));
    this.outside.bind();

    this.$('collapse-all').addEventListener('click', () => this.run('toggle_all'));
    this.$('reset-all').addEventListener('click', () => this.run('reset_all'));
    this.$('agenda-button').addEventListener('click', () => this.run('agenda'));
    this.$('theme').addEventListener('click', () => this.run('theme'));
    this.$('shortcuts-button').addEventListener('click', () => this.toggle_shortcuts());
    this.$('status-theme').addEventListener('click', () => this.run('status_theme'));
    this.$('focus-exit').addEventListener('click', () => this.run('focus_mode'));
    this.$('document-close').addEventListener('click', () => {
      this.$('document-bar').hidden = true;
      this.back_to_list();
    });
    this.$('alert-close').addEventListener('click', () => {
      this.notices.dismiss_alert();
      this.back_to_list();
    });
    this.$('hint-close').addEventListener('click', () => {
      this.$('hint').hidden = true;
      this.back_to_list();
    });
    this.$('add-task').addEventListener('click', () => new_task_below(this, null));
    this.$('open-checklist').addEventListener('click', () => this.run('switcher'));
    this.$('fatal-retry').addEventListener('click', () => this.start_again());
    this.$('save-as-new').addEventListener('click', () => this.save_as_new());
    this.$('fatal-open').addEventListener('click', () => this.run('switcher'));
  }
}
