// What the list shows: the filter bar (Ctrl+F; tasks whose text holds what
// is typed, with their ancestors) and hiding done tasks (Ctrl+H, remembered
// in browser storage, never in the file).

import { filter_needle, text_matches } from './tree.js';

const HIDE_DONE_STORAGE_KEY = 'tickwell.hideDone';

// Whether done tasks were hidden in the last run; false when storage is
// unavailable.
export function read_hide_done(storage) {
  try {
    return storage.getItem(HIDE_DONE_STORAGE_KEY) === '1';
  } catch {
    return false;
  }
}

// `page`: what the bar needs of the page: `$` (an element by id),
// `storage`, `filter()` and `hide_done()` (what the list shows now),
// `rows()` (the rows shown), `show_list({ filter, hide_done })` (the list
// shows that from now on; either may be left out), `move_cursor(index)`,
// `focus_cursor(caret)`, `back_to_list()` (the keys back on a selected
// task) and `render()`.
export class FilterBar {
  constructor(page) {
    this.page = page;
    this.$ = page.$;
    this.timer = null; // the filtering to come, while keys arrive
  }

  bind() {
    this.$('filter-button').addEventListener('click', () => this.open());
    this.$('filter').addEventListener('input', () => this.schedule());
    this.$('hide-done').addEventListener('click', () => this.set_hide_done(!this.page.hide_done()));
  }

  // The field shows each key at once; the list follows once the keys
  // stop coming faster than the page can filter (one filtering for a burst,
  // after the field is painted). The field is marked data-pending meanwhile.
  schedule() {
    if (this.timer !== null) return;
    this.$('filter').dataset.pending = 'true';
    this.timer = setTimeout(() => this.flush(), 16);
  }

  // Filters by what the field holds now, when that is still to be done.
  flush() {
    if (this.timer === null) return;
    this.cancel();
    this.set(this.$('filter').value);
  }

  cancel() {
    clearTimeout(this.timer);
    this.timer = null;
    delete this.$('filter').dataset.pending;
  }

  // Closes the bar without touching the list (a new checklist shown).
  reset() {
    this.cancel();
    this.$('filter').value = '';
    this.$('filter-bar').hidden = true;
  }

  open() {
    this.$('filter-bar').hidden = false;
    const f = this.$('filter');
    f.focus();
    f.select();
  }

  // Opens the bar showing the tasks that match `text` (a tag chip clicked).
  open_with(text) {
    this.cancel();
    this.$('filter-bar').hidden = false;
    const f = this.$('filter');
    f.value = text;
    this.set(text);
    f.focus();
  }

  set(text) {
    const page = this.page;
    page.show_list({ filter: text });
    const count = this.$('filter-count');
    const needle = filter_needle(text);
    if (needle) {
      const n = page.rows().filter((r) => text_matches(r.node, needle)).length;
      count.textContent = `${n} ${n === 1 ? 'match' : 'matches'}`;
    } else {
      count.textContent = '';
    }
    this.$('list').scrollTop = 0;
    page.render();
  }

  close() {
    this.cancel();
    this.$('filter-bar').hidden = true;
    if (this.page.filter()) this.set('');
    this.$('filter').value = '';
    this.$('filter-count').textContent = '';
    this.page.back_to_list();
  }

  // Keys in the filter field: Escape closes the bar, Enter or Down goes to
  // the first match. Returns whether the key was taken.
  on_key(e) {
    if (e.key === 'Escape') {
      e.preventDefault();
      this.close();
      return true;
    }
    if (e.key === 'Enter' || e.key === 'ArrowDown') {
      e.preventDefault();
      this.flush();
      const page = this.page;
      const rows = page.rows();
      const needle = filter_needle(page.filter());
      const first = rows.findIndex((r) => text_matches(r.node, needle));
      if (rows.length) page.move_cursor(Math.max(0, first));
      return true;
    }
    return false;
  }

  // Shows the toggle as `on` and the list with done tasks hidden or not,
  // as a checklist was left; nothing stored.
  show_hide_done(on) {
    this.$('hide-done').setAttribute('aria-pressed', String(on));
    this.page.show_list({ hide_done: on });
  }

  set_hide_done(on) {
    const page = this.page;
    try {
      page.storage.setItem(HIDE_DONE_STORAGE_KEY, on ? '1' : '0');
    } catch {
      // Browser storage may be unavailable; the toggle then lasts this run.
    }
    this.$('hide-done').setAttribute('aria-pressed', String(on));
    page.show_list({ hide_done: on });
    page.render();
    page.focus_cursor(null);
  }
}
