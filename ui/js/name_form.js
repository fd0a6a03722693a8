// The name form in the title: renaming the checklist (F2, or a click on its
// name) and naming a new one (Ctrl+N). While the program makes or renames
// the file, the list takes no edits.

import { message_of } from './notices.js';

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
  }

  // Shows the checklist's name in the title and the window's title.
  show_name() {
    const client = this.app.client;
    const name = client ? String(client.checklistName ?? '') : '';
    this.$('name').textContent = name || 'Untitled';
    this.app.doc.title = name ? `${name} – Tickwell` : 'Tickwell';
  }

  open(mode) {
    if (this.app.busy) return;
    this.mode = mode;
    const form = this.$('name-form');
    const input = this.$('name-input');
    this.$('name-label').textContent = mode === 'create' ? 'Name of the new checklist' : 'Checklist name';
    input.value = mode === 'create' ? 'Checklist' : String(this.app.client.checklistName ?? '');
    input.placeholder = mode === 'create' ? 'Name of the new checklist' : '';
    this.$('name').hidden = true;
    form.hidden = false;
    input.focus();
    input.select();
  }

  close() {
    this.mode = null;
    this.$('name-form').hidden = true;
    this.$('name').hidden = false;
  }

  async submit() {
    const app = this.app;
    const mode = this.mode;
    const name = this.$('name-input').value.trim();
    this.close();
    if (!name || (mode === 'rename' && name === app.client.checklistName)) {
      app.focus_cursor(null);
      return;
    }
    app.busy = true;
    this.$('list').inert = true;
    app.clear_alert();
    try {
      // A save still on its way would write the old file after the switch;
      // and a failing one means changes that must not be left behind.
      try {
        await app.queue.settle();
      } catch (e) {
        throw new Error(`Your changes are not saved yet (${message_of(e)}), so the checklist was left as it is.`);
      }
      const state = mode === 'create'
        ? await app.bridge.create_checklist(name)
        : await app.bridge.rename_checklist(name, app.snapshot());
      this.$('list').inert = false;
      if (mode === 'rename' && state) app.renamed(app.client.documentPath, state.documentPath);
      app.apply_state(state);
    } catch (e) {
      app.show_alert(mode === 'create'
        ? `The new checklist could not be made: ${message_of(e)}`
        : `The checklist could not be renamed: ${message_of(e)}`);
    } finally {
      app.busy = false;
      this.$('list').inert = false;
      this.show_name();
      app.focus_cursor(null);
    }
  }
}
