// The name form in the title: renaming the checklist (F2, or a click on its
// name) and naming a new one (Ctrl+N), which offers to open a checklist that
// already has the name. While the program makes or renames the file, the
// list takes no edits.

import { name_key } from './fuzzy.js';

// Characters a file name may not hold, which a checklist's name loses.
const NOT_IN_FILE_NAMES = /[<>:"/\\|?*\u0000-\u001f]/gu;

// `name` as the program files it (its safe file name): characters a file
// name may not hold become spaces, runs of white space one space, no space
// or full stop at the ends.
export function filed_name(name) {
  const safe = String(name).replace(NOT_IN_FILE_NAMES, ' ').replace(/\s+/gu, ' ').trim().replace(/[. ]+$/u, '');
  return safe || 'Checklist';
}

const quoted = (text) => `“${text}”`;

function listed(items) {
  const q = items.map(quoted);
  return q.length === 1 ? q[0] : `${q.slice(0, -1).join(', ')} and ${q[q.length - 1]}`;
}

// What the page says when the checklist asked to be named `asked` was
// named `got`: what changed and why; '' when it is the name asked for.
export function name_change_note(asked, got) {
  const plain = String(asked).replace(/\s+/gu, ' ').trim();
  if (plain === got || plain === '') return '';
  const filed = filed_name(asked);
  const lost = [...new Set(String(asked).match(NOT_IN_FILE_NAMES) || [])].filter((c) => c >= ' ');
  const reasons = [];
  if (lost.length) reasons.push(`${listed(lost)} cannot be in file names`);
  else if (/[. ]$/u.test(plain)) reasons.push('a file name cannot end with “.”');
  const numbered = got !== filed && got.startsWith(`${filed} `) && /^\d+$/u.test(got.slice(filed.length + 1));
  if (numbered && !reasons.length) return `${quoted(filed)} exists: named ${quoted(got)}`;
  if (numbered) reasons.push(`${quoted(filed)} exists`);
  return reasons.length ? `Saved as ${quoted(got)}: ${reasons.join('; ')}` : `Saved as ${quoted(got)}`;
}

export class NameForm {
  constructor(app) {
    this.app = app;
    this.$ = app.$;
    this.mode = null; // 'rename' or 'create' while the field is open
  }

  bind() {
    this.$('name').addEventListener('click', () => this.open('rename'));
    this.$('name-form').addEventListener('submit', (e) => {
      e.preventDefault();
      this.submit();
    });
    // Clicking away keeps a new name, and drops a new checklist not asked for.
    this.$('name-input').addEventListener('blur', () => {
      if (this.app.busy) return;
      if (this.mode === 'rename') this.submit();
      else if (this.mode) this.close();
    });
    this.$('new-checklist').addEventListener('click', () => this.open('create'));
    this.$('name-input').addEventListener('input', () => {
      if (this.mode === 'create') this.show_new_name();
    });
  }

  // While a new checklist is named, the page shows it: an empty list,
  // titled with the name typed so far.
  show_new_name() {
    const name = this.$('name-input').value.trim() || 'Checklist';
    this.app.doc.title = `${name} - Tickwell`;
  }

  show_new(on) {
    this.$('app').classList.toggle('naming-new', on);
    this.$('new-empty').hidden = !on;
    if (on) this.show_new_name();
    else this.show_name();
  }

  // Shows the checklist's name in the title and the window's title.
  show_name() {
    const client = this.app.client;
    const name = client ? String(client.checklistName ?? '') : '';
    this.$('name').textContent = name || 'Untitled';
    this.app.doc.title = name ? `${name} - Tickwell` : 'Tickwell';
  }

  open(mode) {
    if (this.app.busy || (mode === 'rename' && !this.app.editable())) return;
    this.mode = mode;
    const form = this.$('name-form');
    const input = this.$('name-input');
    this.$('name-label').textContent = mode === 'create' ? 'Name of the new checklist' : 'Checklist name';
    input.value = mode === 'create' ? 'Checklist' : String(this.app.client.checklistName ?? '');
    input.placeholder = mode === 'create' ? 'Name of the new checklist' : '';
    this.$('name').hidden = true;
    form.hidden = false;
    if (mode === 'create') this.show_new(true);
    input.focus();
    input.select();
  }

  // Closes the field; with `keep_new`, the empty new list stays shown (the
  // checklist is being made).
  close({ keep_new = false } = {}) {
    const was = this.mode;
    this.mode = null;
    this.$('name-form').hidden = true;
    this.$('name').hidden = false;
    if (was === 'create' && !keep_new) this.show_new(false);
  }

  async submit() {
    const app = this.app;
    const mode = this.mode;
    const name = this.$('name-input').value.trim();
    this.close({ keep_new: mode === 'create' && name !== '' });
    if (!name || (mode === 'rename' && name === app.client.checklistName)) {
      app.back_to_list();
      return;
    }
    if (mode === 'create') {
      try {
        await this.create(name);
      } finally {
        this.show_new(false);
      }
      return;
    }
    const from = app.client.documentPath;
    const state = await app.change_checklist(async () => {
      const state = await app.program.rename_checklist(name, app.snapshot());
      if (state) app.renamed(from, state.documentPath);
      return state;
    }, 'The checklist could not be renamed', true);
    this.tell(name, state);
  }

  // Says so when the checklist did not get the name asked for.
  tell(asked, state) {
    const note = state ? name_change_note(asked, String(state.checklistName ?? '')) : '';
    if (note) this.app.flash(note);
  }

  // A new checklist named `name`; when one of that name exists, the user
  // chooses between opening it and making a numbered one beside it.
  async create(name) {
    const app = this.app;
    let existing = null;
    try {
      const entries = await app.program.list_checklists();
      // The open checklist is not offered: asking for a new one of its name
      // means another one.
      existing = entries.find((e) => !e.current && name_key(e.name) === name_key(name)) || null;
    } catch {
      // Without the list there is nothing to offer: the new checklist is made.
    }
    let choice = 'create';
    if (existing) {
      choice = await app.choice.ask(`A checklist named '${existing.name}' already exists.`, [
        { label: `Open '${existing.name}'`, value: 'open' },
        { label: 'Make a new one beside it', value: 'create' },
      ]);
    }
    // The checklist that comes takes the place of the empty list shown.
    const then_shown = (call) => async () => {
      const state = await call();
      this.show_new(false);
      return state;
    };
    if (choice === 'open') {
      await app.change_checklist(then_shown(() => app.program.open_checklist(existing.path)), 'The checklist could not be opened');
    } else if (choice === 'create') {
      this.tell(name, await app.change_checklist(then_shown(() => app.program.create_checklist(name)),
                                                 'The new checklist could not be made'));
    } else {
      this.show_new(false);
      app.back_to_list();
    }
  }
}
