// What each save sends. The program holds the tree the page last got from
// it or saved; a save sends only the changes from that tree (save_changes)
// and the program writes the same file as for the whole state. When the
// program does not hold that tree any more, the save sends the whole state
// (save_state). For a checklist the program cannot write, only the display
// settings are saved (save_settings).

import { plain } from './tree.js';
import { task_edits } from './tree_edits.js';

export class Saver {
  // `program`: the page's port to the program (checklist_client.js).
  constructor(program) {
    this.program = program;
    this.base = null;   // the task list the program holds, as the page has it
    // The revision the program named that tree by (a state handed out with
    // one, or the last save_changes), which the next save names: as the
    // changes' base, and as the base of a whole save's merge. Null when the
    // program holds the tree without one (loaded, opened, saved whole).
    this.revision = null;
    this.settings_only = false; // the checklist is read-only
    this.sent = null;   // the task list of the last save sent
  }

  // The program holds `roots` (it just sent them): later saves send changes,
  // naming that tree by `revision` when the program gave one with it.
  reset(roots, revision = null) {
    this.base = roots;
    this.revision = Number.isInteger(revision) ? revision : null;
  }

  // Saves `state` (the client state without its tasks) with the task list
  // `roots`; resolves with the program's answer, rejects when the call fails.
  async send({ state, roots }) {
    if (this.settings_only) return this.program.save_settings(state);
    this.sent = roots;
    if (this.base !== null) {
      const result = await this.program.save_changes(state, this.revision, task_edits(this.base, roots));
      if (!(result && result.ok === false && result.reason === 'stale')) {
        if (result && result.ok === true) this.took(roots, result);
        return result;
      }
    }
    const result = await this.program.save_state({ ...state, tasks: plain(roots) });
    if (result && result.ok === true) this.took(roots, result);
    return result;
  }

  // A save of `roots` landed. When the program answers with a state of its
  // own (it merged another writer's change), it holds that state and not
  // `roots`: the next saves send the whole state until the page takes one
  // (outside_changes.js takes it at once, its later edits replayed onto it).
  took(roots, result) {
    const merged = result.state !== null && typeof result.state === 'object';
    this.base = merged ? null : roots;
    this.revision = !merged && Number.isInteger(result.revision) ? result.revision : null;
  }
}
