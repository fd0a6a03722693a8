// The search across checklists (Ctrl+Shift+F): the tasks of every checklist
// whose text holds what is typed, in any case, grouped by checklist with the
// match marked. Enter opens that checklist with the task selected and in
// view, its ancestors expanded.

import { Picker } from './picker.js';
import { message_of } from './notices.js';
import { find_folded } from './fuzzy.js';
import { marked } from './switcher.js';

export class SearchAll {
  constructor(app) {
    this.app = app;
    this.picker = new Picker(app, 'search', {
      on_input: (query) => this.search(query),
      on_action: (name, option) => {
        if (name !== 'pick_open') return;
        // Enter typed before the tasks found came: it opens the first of them.
        if (this.shown_for !== this.query) this.open_when_shown = true;
        else if (option) this.open_match(option);
      },
    });
    this.asked = 0;  // the latest search asked for
    this.query = '';
    this.shown_for = '';  // the query the tasks shown were found for
    this.open_when_shown = false;
  }

  bind() {
    this.picker.bind();
  }

  // Opens with the last search, ready to be typed over.
  open() {
    if (this.app.busy) return;
    this.open_when_shown = false;
    this.shown_for = null;
    this.picker.open(this.query);
  }

  async search(query) {
    this.query = query;
    const asked = ++this.asked;
    if (!query.trim()) {
      this.show([], query);
      return;
    }
    let matches;
    try {
      // Changes still on their way are in the file before it is searched.
      await this.app.queue.settle().catch(() => {});
      matches = await this.app.bridge.search_checklists(query);
    } catch (e) {
      if (asked === this.asked) this.show_note(`The checklists could not be searched: ${message_of(e)}`);
      return;
    }
    if (asked === this.asked && this.picker.is_open()) this.show(Array.isArray(matches) ? matches : [], query);
  }

  show(matches, query) {
    const doc = this.app.doc;
    const rows = [];
    let path = null;
    for (const match of matches) {
      if (match.path !== path) {
        path = match.path;
        rows.push({ heading: String(match.name) });
      }
      const text = String(match.text);
      const found = find_folded(text, query);
      const content = marked(doc, text, found ? [found] : []);
      content.className = 'picker-main';
      rows.push({ option: match, content });
    }
    if (query.trim() && !matches.length) rows.push({ heading: 'No task holds this' });
    this.picker.show(rows);
    this.shown_for = query;
    const option = this.picker.current();
    if (this.open_when_shown) {
      this.open_when_shown = false;
      if (option) this.open_match(option);
    }
  }

  show_note(text) {
    this.picker.show([{ heading: text }]);
    this.shown_for = this.query;
    this.open_when_shown = false;
  }

  async open_match(match) {
    const app = this.app;
    this.picker.close(false);
    if (match.path !== app.client.documentPath) {
      const opened = await app.change_checklist(() => app.bridge.open_checklist(match.path),
        'The checklist could not be opened');
      if (!opened) return;
    }
    app.reveal_task(match.id);
  }
}
