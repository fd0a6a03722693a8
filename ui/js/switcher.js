// The quick switcher (Ctrl+O): every checklist within reach, found by typing
// part of its name, most recently changed first, each with its done and
// total count and when it last changed. Enter opens the one chosen; the same
// list makes a checklist of the name typed, renames (F2), copies one (Ctrl+D,
// or Ctrl+T for a fresh start from it as a template), moves one to the trash
// (Ctrl+Delete, with Undo), lists those in the trash to restore one, and
// opens a file from anywhere. In "Move to" mode (Ctrl+M) Enter moves the
// cursor's tasks to the checklist chosen, or to a new one of the name typed.

import { Picker } from './picker.js';
import { message_of } from './notices.js';
import { name_key, rank } from './fuzzy.js';

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

// "just now", "5 min ago", "3 h ago", "yesterday", "12 Mar", "12 Mar 2024",
// in local time. (Spelled out here: the first date the engine formats
// itself loads its locale data, which held up the first listing.)
export function when_changed(ms, now = Date.now()) {
  const minutes = Math.floor((now - ms) / 60000);
  if (minutes < 1) return 'just now';
  if (minutes < 60) return `${minutes} min ago`;
  if (minutes < 24 * 60) return `${Math.floor(minutes / 60)} h ago`;
  const day = new Date(ms);
  const today = new Date(now);
  const yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1);
  if (day >= yesterday) return 'yesterday';
  const date = `${day.getDate()} ${MONTHS[day.getMonth()]}`;
  return day.getFullYear() === today.getFullYear() ? date : `${date} ${day.getFullYear()}`;
}

// `text` with the stretches `marks` ([start, end] pairs) in <mark>.
export function marked(doc, text, marks) {
  const span = doc.createElement('span');
  let at = 0;
  for (const [start, end] of marks) {
    if (start > at) span.append(text.slice(at, start));
    const m = doc.createElement('mark');
    m.textContent = text.slice(start, end);
    span.append(m);
    at = end;
  }
  if (at < text.length) span.append(text.slice(at));
  return span;
}

export class Switcher {
  // `page`: what the switcher needs of the page (App.pickers): a picker's
  // needs (picker.js), `program` (checklist_client.js), `change_checklist(call,
  // failed)` (the checklist `call` gives shown), `rename_shown()`,
  // `while_busy(work)` (no other change to the checklists meanwhile),
  // `checklists_known({ gone, listed })` (what is known of the checklists
  // there are), `show_alert(message)`, `flash(message, undo)` and
  // `move_to(ids, target)` (move_tasks.js).
  constructor(page) {
    this.page = page;
    this.picker = new Picker(page, 'switcher', {
      on_input: (query) => this.show(query),
      on_action: (name, option) => this.act(name, option),
    });
    this.entries = null;  // what list_checklists gave, or null while it is on its way
    this.asked = 0;       // the latest listing asked for
    this.open_when_listed = false;  // Enter came before the list
    this.mode = 'open';  // or 'move' (the ids in `moving`) or 'trash'
    this.moving = [];
    this.then_choose = null;  // { index } or { path } to choose once listed
  }

  bind() {
    this.picker.bind();
    this.keys = this.page.$('switcher-keys');
    this.open_keys = this.keys.textContent;
  }

  open(mode = 'open', moving = []) {
    if (this.page.busy()) return;
    this.mode = mode;
    this.moving = moving;
    this.entries = null;
    this.open_when_listed = false;
    this.then_choose = null;
    this.picker.input.placeholder = mode === 'move' ? 'Move to checklist…' : mode === 'trash' ? 'In the trash…' : 'Checklist name…';
    // The line of keys says what the keys do in this mode: moving and
    // restoring take only Enter.
    this.keys.textContent = mode === 'move' ? 'Enter moves the tasks there · Escape closes'
      : mode === 'trash' ? 'Enter restores · Escape closes' : this.open_keys;
    this.picker.open('');
    this.reload();
  }

  // "Move to": the checklists to move the tasks of `ids` to.
  open_move(ids) {
    if (ids.length) this.open('move', ids);
  }

  // Asks the program for the checklists again and shows them.
  async reload() {
    const asked = ++this.asked;
    let entries;
    try {
      entries = this.mode === 'trash'
        ? await this.page.program.list_trashed_checklists()
        : await this.page.program.list_checklists();
    } catch (e) {
      this.picker.close();
      this.page.show_alert(`The checklists could not be listed: ${message_of(e)}`);
      return;
    }
    if (Array.isArray(entries) && this.mode !== 'trash') {
      this.page.checklists_known({ listed: entries.filter((e) => e && typeof e.path === 'string').map((e) => e.path) });
    }
    if (asked !== this.asked || !this.picker.is_open()) return;
    this.entries = Array.isArray(entries) ? entries : [];
    this.show(this.picker.input.value);
  }

  // The choices for `query`: the checklists it picks (when nothing is typed,
  // those that cannot be read and then the open one last, Enter going to the
  // one used before), "Create" when no checklist has the name typed, and
  // "Open file…".
  show(query) {
    if (this.entries === null) return;
    const doc = this.page.doc;
    const label = (text) => {
      const span = doc.createElement('span');
      span.className = 'picker-main';
      span.textContent = text;
      return span;
    };
    let entries = this.entries;
    // A move goes to another checklist that can be read.
    if (this.mode === 'move') entries = entries.filter((e) => !e.current && !e.unreadable);
    if (!query.trim() && this.mode === 'open') {
      const last = (e) => (e.current ? 2 : e.unreadable ? 1 : 0);
      entries = [...entries].sort((a, b) => last(a) - last(b));
    }
    const rows = rank(entries, query).map(({ item, marks }) => ({
      option: { kind: this.mode === 'trash' ? 'trashed' : 'checklist', entry: item },
      content: this.entry_content(item, marks),
    }));
    const found = rows.length;
    const name = query.trim();
    if (this.mode === 'move') {
      const n = this.moving.length;
      rows.unshift({ heading: `Move ${n === 1 ? 'the task' : `${n} tasks`} to…` });
    } else if (this.mode === 'trash') {
      rows.unshift({ heading: rows.length ? 'In the trash: Enter restores' : 'No checklist is in the trash' });
    }
    if (this.mode !== 'trash' && name && !this.entries.some((e) => name_key(e.name) === name_key(name))) {
      rows.push({ option: { kind: 'create', name }, content: label(`Create '${name}'`) });
    }
    if (this.mode === 'open') {
      rows.push({ option: { kind: 'trash' }, content: label('Checklists in the trash…') });
      rows.push({ option: { kind: 'file' }, content: label('Open file…') });
    }
    this.picker.show(rows);
    this.choose_listed(found);
    if (this.open_when_listed) {
      this.open_when_listed = false;
      this.act('pick_open', this.picker.current());
    }
  }

  // After a delete, a copy or a restore: the choice goes to a neighbour of
  // the checklist that went, or to the one made, never to "Create".
  choose_listed(found) {
    const wanted = this.then_choose;
    this.then_choose = null;
    if (!wanted) return;
    if (wanted.path !== undefined) {
      const i = this.picker.options.findIndex((o) => o.entry && o.entry.path === wanted.path);
      if (i >= 0) this.picker.choose(i);
    } else {
      this.picker.choose(found ? Math.min(wanted.index, found - 1) : -1);
    }
  }

  entry_content(entry, marks) {
    const doc = this.page.doc;
    const row = doc.createElement('span');
    row.className = 'picker-row';
    const name = marked(doc, String(entry.name), marks);
    name.className = 'picker-main';
    const meta = doc.createElement('span');
    meta.className = 'picker-meta';
    const parts = [];
    if (this.mode === 'trash') {
      parts.push(`deleted ${entry.deletedAt ? when_changed(entry.deletedAt) : ''}`.trim());
      meta.textContent = parts.join(' · ');
      row.append(name, meta);
      return row;
    }
    if (entry.current) parts.push('open');
    if (entry.unreadable) parts.push('cannot be read');
    else parts.push(`${entry.done}/${entry.tasks}`);
    parts.push(when_changed(entry.updatedAt));
    meta.textContent = parts.join(' · ');
    row.append(name, meta);
    return row;
  }

  act(name, option) {
    // Keys typed quickly after Ctrl+O: Enter takes what the list will show.
    if (this.entries === null) {
      if (name === 'pick_open') this.open_when_listed = true;
      return;
    }
    if (!option) return;
    if (name === 'pick_open' && this.mode === 'move') this.move_to(option);
    else if (name === 'pick_open' && this.mode === 'trash') this.restore(option.entry);
    else if (name === 'pick_open') this.open_option(option);
    if (this.mode !== 'open' || option.kind !== 'checklist') return;
    if (name === 'pick_trash') this.trash(option.entry);
    else if (name === 'pick_rename') this.rename(option.entry);
    else if (name === 'pick_duplicate') this.duplicate(option.entry, false);
    else if (name === 'pick_template') this.duplicate(option.entry, true);
  }

  move_to(option) {
    const target = option.kind === 'create' ? { create: option.name }
      : option.kind === 'checklist' ? { path: option.entry.path, name: option.entry.name } : null;
    if (!target) return;
    this.picker.close(false);
    this.page.move_to(this.moving, target);
  }

  // A copy of the checklist (`fresh`: unticked, as from a template), chosen
  // in the list once made.
  async duplicate(entry, fresh) {
    const page = this.page;
    await page.while_busy(async () => {
      try {
        const made = await page.program.duplicate_checklist(entry.path, fresh);
        this.then_choose = { path: made.path };
        page.flash(fresh ? `Made “${made.name}” from “${entry.name}”, all unticked` : `Made “${made.name}”, a copy of “${entry.name}”`);
      } catch (e) {
        page.show_alert(`The checklist could not be copied: ${message_of(e)}`);
      }
    });
    if (this.picker.is_open()) {
      this.picker.input.focus();
      this.reload();
    }
  }

  // Puts a checklist back from the trash; the list goes back to the
  // checklists, with that one chosen.
  async restore(entry) {
    const page = this.page;
    await page.while_busy(async () => {
      try {
        await page.program.restore_checklist(entry.path);
        page.checklists_known({ listed: [entry.path] });
        page.flash(`Restored “${entry.name}”`);
        this.mode = 'open';
        this.then_choose = { path: entry.path };
        this.picker.input.placeholder = 'Checklist name…';
        this.picker.input.value = '';
      } catch (e) {
        page.show_alert(`The checklist could not be restored: ${message_of(e)}`);
      }
    });
    if (this.picker.is_open()) {
      this.picker.input.focus();
      this.reload();
    }
  }

  open_option(option) {
    const page = this.page;
    const program = page.program;
    this.picker.close(false);
    if (option.kind === 'checklist') {
      if (option.entry.current) {
        page.focus_cursor(null);
        return;
      }
      page.change_checklist(() => program.open_checklist(option.entry.path), 'The checklist could not be opened');
    } else if (option.kind === 'create') {
      page.change_checklist(() => program.create_checklist(option.name), 'The new checklist could not be made');
    } else if (option.kind === 'file') {
      page.change_checklist(() => program.choose_checklist_file(), 'The file could not be opened');
    } else if (option.kind === 'trash') {
      this.open('trash');
    }
  }

  async rename(entry) {
    this.picker.close(false);
    if (!entry.current) {
      const opened = await this.page.change_checklist(() => this.page.program.open_checklist(entry.path),
        'The checklist could not be opened');
      if (!opened) return;
    }
    this.page.rename_shown();
  }

  // Moves a checklist to the trash and says so; the list stays open. The
  // open checklist goes after its last changes are saved, and the one the
  // program opens instead is shown; another goes at once.
  async trash(entry) {
    const page = this.page;
    const undo = () => this.untrash(entry);
    if (entry.current) {
      this.picker.close(false);
      const next = await page.change_checklist(() => page.program.delete_checklist(entry.path),
        'The checklist could not be moved to the trash');
      if (next) {
        page.checklists_known({ gone: [entry.path] });
        page.flash(`Moved “${entry.name}” to the trash`, undo);
      }
      return;
    }
    const index = this.picker.chosen;
    await page.while_busy(async () => {
      try {
        await page.program.delete_checklist(entry.path);
        page.checklists_known({ gone: [entry.path] });
        page.flash(`Moved “${entry.name}” to the trash`, undo);
        this.then_choose = { index };
      } catch (e) {
        page.show_alert(`The checklist could not be moved to the trash: ${message_of(e)}`);
      }
    });
    if (this.picker.is_open()) {
      this.picker.input.focus();
      this.reload();
    }
  }

  // Undo of a move to the trash: the file comes back, and shows again when
  // it was the one shown.
  async untrash(entry) {
    const page = this.page;
    if (entry.current) {
      await page.change_checklist(async () => {
        await page.program.restore_checklist(entry.path);
        return page.program.open_checklist(entry.path);
      }, 'The checklist could not be restored');
      page.checklists_known({ listed: [entry.path] });
      return;
    }
    await page.while_busy(async () => {
      try {
        await page.program.restore_checklist(entry.path);
        page.checklists_known({ listed: [entry.path] });
        page.flash(`Restored “${entry.name}”`);
      } catch (e) {
        page.show_alert(`The checklist could not be restored: ${message_of(e)}`);
      }
    });
    if (this.picker.is_open()) this.reload();
  }
}
