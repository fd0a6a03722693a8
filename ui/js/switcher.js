// The quick switcher (Ctrl+O or Ctrl+P): every checklist within reach, found
// by typing part of its name, most recently changed first, each with its
// done and total count and when it last changed. Enter opens the one
// chosen; the same list makes a checklist of the name typed, renames (F2),
// moves one to the trash (Ctrl+Delete), and opens a file from anywhere.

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
  // there are), `show_alert(message)` and `flash(message)`.
  constructor(page) {
    this.page = page;
    this.picker = new Picker(page, 'switcher', {
      on_input: (query) => this.show(query),
      on_action: (name, option) => this.act(name, option),
    });
    this.entries = null;  // what list_checklists gave, or null while it is on its way
    this.asked = 0;       // the latest listing asked for
    this.open_when_listed = false;  // Enter came before the list
  }

  bind() {
    this.picker.bind();
  }

  open() {
    if (this.page.busy()) return;
    this.entries = null;
    this.open_when_listed = false;
    this.picker.open('');
    this.reload();
  }

  // Asks the program for the checklists again and shows them.
  async reload() {
    const asked = ++this.asked;
    let entries;
    try {
      entries = await this.page.program.list_checklists();
    } catch (e) {
      this.picker.close();
      this.page.show_alert(`The checklists could not be listed: ${message_of(e)}`);
      return;
    }
    if (Array.isArray(entries)) {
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
    let entries = this.entries;
    if (!query.trim()) {
      const last = (e) => (e.current ? 2 : e.unreadable ? 1 : 0);
      entries = [...entries].sort((a, b) => last(a) - last(b));
    }
    const rows = rank(entries, query).map(({ item, marks }) => ({
      option: { kind: 'checklist', entry: item },
      content: this.entry_content(item, marks),
    }));
    const name = query.trim();
    if (name && !this.entries.some((e) => name_key(e.name) === name_key(name))) {
      const label = doc.createElement('span');
      label.className = 'picker-main';
      label.textContent = `Create '${name}'`;
      rows.push({ option: { kind: 'create', name }, content: label });
    }
    const file = doc.createElement('span');
    file.className = 'picker-main';
    file.textContent = 'Open file…';
    rows.push({ option: { kind: 'file' }, content: file });
    this.picker.show(rows);
    if (this.open_when_listed) {
      this.open_when_listed = false;
      this.act('pick_open', this.picker.current());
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
    if (name === 'pick_open') this.open_option(option);
    else if (name === 'pick_trash' && option.kind === 'checklist') this.trash(option.entry);
    else if (name === 'pick_rename' && option.kind === 'checklist') this.rename(option.entry);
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
    if (entry.current) {
      this.picker.close(false);
      const next = await page.change_checklist(() => page.program.delete_checklist(entry.path),
        'The checklist could not be moved to the trash');
      if (next) {
        page.checklists_known({ gone: [entry.path] });
        page.flash('Moved to trash');
      }
      return;
    }
    await page.while_busy(async () => {
      try {
        await page.program.delete_checklist(entry.path);
        page.checklists_known({ gone: [entry.path] });
        page.flash('Moved to trash');
      } catch (e) {
        page.show_alert(`The checklist could not be moved to the trash: ${message_of(e)}`);
      }
    });
    if (this.picker.is_open()) {
      this.picker.input.focus();
      this.reload();
    }
  }
}
