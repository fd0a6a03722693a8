// The checklist's history (Ctrl+Shift+H): its versions kept by the program,
// newest first, with when each was saved and what it changed, and the
// conflict copies and unreadable copies of it. Enter restores the one
// chosen as one edit, which Ctrl+Z takes back and which is saved as any
// edit is (so other windows merge it).

import * as tree from './tree.js';
import { KEY } from './tree.js';
import { Picker } from './picker.js';
import { message_of } from './notices.js';

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

const two = (n) => String(n).padStart(2, '0');

// "14:05" today, "yesterday 14:05", "12 Mar 14:05", "12 Mar 2024 14:05",
// in local time.
export function version_time(ms, now = Date.now()) {
  const at = new Date(ms);
  const today = new Date(now);
  const clock = `${two(at.getHours())}:${two(at.getMinutes())}`;
  const day_of = (d) => new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
  const days = Math.round((day_of(today) - day_of(at)) / 86400000);
  if (days === 0) return clock;
  if (days === 1) return `yesterday ${clock}`;
  const date = `${at.getDate()} ${MONTHS[at.getMonth()]}`;
  return at.getFullYear() === today.getFullYear() ? `${date} ${clock}` : `${date} ${at.getFullYear()} ${clock}`;
}

const tasks = (n) => `${n} ${n === 1 ? 'task' : 'tasks'}`;

// What an entry of list_history says beside its time: what the version
// changed ("2 added, 1 removed, 3 changed"), or for the oldest version and
// for copies what it holds.
export function version_summary(entry) {
  const parts = [];
  if (entry.kind !== 'version') parts.push(entry.kind);
  if (!entry.readable) {
    parts.push('cannot be read');
    return parts.join(' · ');
  }
  if (typeof entry.added === 'number') {
    const counts = [];
    if (entry.added) counts.push(`${entry.added} added`);
    if (entry.removed) counts.push(`${entry.removed} removed`);
    if (entry.changed) counts.push(`${entry.changed} changed`);
    if (!counts.length) counts.push(entry.rearranged ? 'reordered or folded' : 'no task changed');
    parts.push(counts.join(', '));
  } else {
    parts.push(tasks(entry.tasks));
  }
  return parts.join(' · ');
}

// The history's list: keys typed before the versions have come (Ctrl+Shift+H,
// Down, Enter typed quickly) act on them once they show, as typed.
class HistoryPicker extends Picker {
  constructor(page, id, handlers) {
    super(page, id, handlers);
    this.waiting = false;  // the versions are on their way
    this.moves = 0;        // Up and Down typed meanwhile
  }

  move(delta) {
    if (this.waiting) this.moves += delta;
    else super.move(delta);
  }
}

export class VersionHistory {
  constructor(app) {
    this.app = app;
    this.picker = new HistoryPicker(app.pickers, 'history', {
      on_input: () => {},
      on_action: (name, option) => {
        if (name !== 'pick_open') return;
        if (this.picker.waiting) this.restore_when_listed = true;
        else if (option) this.restore(option);
      },
    });
    this.asked = 0;  // the latest listing asked for
    this.restore_when_listed = false;  // Enter came before the versions
  }

  bind() {
    this.picker.bind();
  }

  async open() {
    const app = this.app;
    if (app.busy || !app.client) return;
    this.picker.input.placeholder = `History of ${app.client.checklistName}`;
    this.picker.waiting = true;
    this.picker.moves = 0;
    this.restore_when_listed = false;
    this.picker.open('');
    const asked = ++this.asked;
    let entries;
    try {
      // The newest edits are in the file, and so in the history, first.
      await app.queue.settle().catch(() => {});
      entries = await app.program.list_history();
    } catch (e) {
      if (asked !== this.asked) return;
      this.picker.waiting = false;
      this.picker.show([{ heading: `The history could not be read: ${message_of(e)}` }]);
      return;
    }
    if (asked !== this.asked || !this.picker.is_open()) return;
    this.picker.waiting = false;
    this.show(Array.isArray(entries) ? entries : []);
    if (this.picker.moves) this.picker.move(this.picker.moves);
    const chosen = this.picker.current();
    if (this.restore_when_listed && chosen) this.restore(chosen);
    this.restore_when_listed = false;
  }

  show(entries) {
    const doc = this.app.doc;
    const now = Date.now();
    const rows = entries.map((entry) => {
      const row = doc.createElement('span');
      row.className = 'picker-row';
      const main = doc.createElement('span');
      main.className = 'picker-main';
      const renamed = entry.readable && entry.name && entry.name !== this.app.client.checklistName;
      main.textContent = version_time(entry.time, now) + (renamed ? ` · ${entry.name}` : '');
      const meta = doc.createElement('span');
      meta.className = 'picker-meta';
      meta.textContent = version_summary(entry);
      row.append(main, meta);
      return { option: entry, content: row };
    });
    if (!rows.length) rows.push({ heading: 'No versions yet: each save keeps one' });
    this.picker.show(rows);
  }

  // Makes the checklist hold the tasks of `entry` as one edit: Ctrl+Z takes
  // it back, and it is saved like any other.
  async restore(entry) {
    const app = this.app;
    if (!entry.readable) {
      app.flash('That copy cannot be read as a checklist');
      return;
    }
    this.picker.close(false);
    let version;
    try {
      version = await app.program.restore_version(entry.id);
    } catch (e) {
      app.show_alert(`The version could not be restored: ${message_of(e)}`);
      app.focus_cursor(null);
      return;
    }
    // The whole checklist comes back, so a zoom into one branch ends.
    if (app.zoom !== null) app.zoom_to(null, null);
    const roots = tree.adopt(version && Array.isArray(version.tasks) ? version.tasks : []);
    const cursor = roots.length ? roots[0][KEY] : null;
    if (app.commit(roots, { cursor, mode: 'row' })) {
      app.offer_undo(`Restored the version of ${version_time(entry.time)}`);
    } else {
      app.focus_cursor(null);
    }
  }
}
