// Changes made to the checklist's file elsewhere: another window, a sync
// tool, another program. The program merges them into every save and tells
// the page when the file changed while the page had nothing to save. This
// module takes the merged checklist whenever the page has nothing newer of
// its own; the revision that came with it goes into the page's next save
// (saver.js).

import { message_of } from './notices.js';
import { reveal_task_at } from './reveal_task.js';

export class OutsideChanges {
  constructor(app) {
    this.app = app;
    // Whether the file was deleted elsewhere since the page last saved it:
    // what the page shows is then on no disk, and the status bar says so.
    this.deleted = false;
  }

  bind() {
    this.app.program.on_notice((m) => this.heard(m));
  }

  // The page took a whole checklist (opened, made, renamed): the program
  // knows what it holds.
  reset() {
    this.deleted = false;
  }

  // A save's result. One that carries a state (a change made elsewhere was
  // merged in, or the file was renamed elsewhere) is taken. When the page
  // changed since that save left, its later edits are replayed onto that
  // state (rebase.js), and go as changes against it; edits that cannot be
  // replayed leave the state untaken: the page's newer state goes whole,
  // merges again and is answered with a state again.
  saved(result, version) {
    if (typeof result.notice === 'string') this.app.show_alert(result.notice);
    const app = this.app;
    if (this.deleted) {
      this.deleted = false; // the save wrote the file again
      app.show_save_state();
    }
    if (result.state && !app.busy && app.queue.version === version) {
      this.take(result, 'Merged with changes made elsewhere.');
    } else if (result.state && !app.busy && app.take_rebased(result, app.saver.sent)) {
      app.flash('Merged with changes made elsewhere.');
    }
  }

  // The program saw the file change while the page was idle: what it says
  // is shown, and a changed or renamed checklist is fetched once the page's
  // own saves are done (a save on its way merges and brings the state back).
  async heard(message) {
    if (!message || typeof message !== 'object') return;
    const app = this.app;
    // Not a change: a reminder activated asks for its task.
    if (message.reveal) return reveal_task_at(app, message.reveal);
    if (typeof message.notice === 'string') app.show_alert(message.notice);
    if (message.change === 'deleted') {
      this.deleted = true;
      app.show_save_state();
    }
    if (message.change !== 'changed' && message.change !== 'moved') return;
    await app.queue.idle();
    const version = app.queue.version;
    const shown = app.client; // another checklist opened meanwhile is no rename
    let result;
    try {
      result = await app.program.refresh_state();
    } catch (e) {
      app.show_alert(`A change made elsewhere could not be shown: ${message_of(e)}`);
      return;
    }
    if (app.queue.version !== version || app.busy || app.client !== shown) return;
    if (!result || !result.state) return;
    this.take(result, 'Updated with changes made elsewhere.');
  }

  // Shows the state the program sent and says so: the new name when the
  // checklist was renamed elsewhere, else `changed`.
  take(result, changed) {
    const app = this.app;
    const renamed = result.state.documentPath !== app.client.documentPath;
    const lost = app.take_state(result.state, result.revision);
    app.flash(lost ? 'The task you were typing in was deleted elsewhere; it is kept. Ctrl+Z deletes it.'
      : renamed ? `Renamed elsewhere: now “${result.state.checklistName}”.` : changed);
  }
}
