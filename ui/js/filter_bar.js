// What the list shows: the filter bar (Ctrl+F; tasks whose text holds what
// is typed, with their ancestors) and hiding done tasks (Ctrl+H, remembered
// in browser storage, never in the file).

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

export class FilterBar {
  constructor(app) {
    this.app = app;
    this.$ = app.$;
  }

  bind() {
    this.$('filter-button').addEventListener('click', () => this.open());
    this.$('filter').addEventListener('input', (e) => this.set(e.target.value));
    this.$('hide-done').addEventListener('click', () => this.set_hide_done(!this.app.hide_done));
  }

  // Closes the bar without touching the list (a new checklist shown).
  reset() {
    this.$('filter').value = '';
    this.$('filter-bar').hidden = true;
  }

  open() {
    this.$('filter-bar').hidden = false;
    const f = this.$('filter');
    f.focus();
    f.select();
  }

  set(text) {
    const app = this.app;
    app.filter = text;
    app.refresh();
    const count = this.$('filter-count');
    if (text.trim()) {
      const needle = text.trim().toLocaleLowerCase();
      const n = app.rows.filter((r) => r.node.text.toLocaleLowerCase().includes(needle)).length;
      count.textContent = `${n} ${n === 1 ? 'match' : 'matches'}`;
    } else {
      count.textContent = '';
    }
    this.$('list').scrollTop = 0;
    app.render();
  }

  close() {
    this.$('filter-bar').hidden = true;
    if (this.app.filter) this.set('');
    this.$('filter').value = '';
    this.$('filter-count').textContent = '';
    this.app.focus_cursor('end');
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
      const app = this.app;
      const needle = app.filter.trim().toLocaleLowerCase();
      const first = app.rows.findIndex((r) => r.node.text.toLocaleLowerCase().includes(needle));
      if (app.rows.length) app.move_cursor(Math.max(0, first));
      return true;
    }
    return false;
  }

  set_hide_done(on) {
    const app = this.app;
    app.hide_done = on;
    try {
      app.storage.setItem(HIDE_DONE_STORAGE_KEY, on ? '1' : '0');
    } catch {
      // Browser storage may be unavailable; the toggle then lasts this run.
    }
    this.$('hide-done').setAttribute('aria-pressed', String(on));
    app.refresh();
    app.render();
    app.focus_cursor(null);
  }
}
