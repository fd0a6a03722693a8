// The search across checklists (Ctrl+Shift+F): the tasks of every checklist
// that match what is typed (the filter's query language, filter_query.js:
// words, -word, "a phrase", #tag, @context, due:today …; any case and
// accents), grouped by checklist with the words marked. Enter opens that checklist with the task selected and in
// view, its ancestors expanded.

import { Picker } from './picker.js';
import { message_of } from './notices.js';
import { find_marks } from './filter_query.js';
import { marked } from './switcher.js';

// The tasks found that the list shows: drawing the program's 500 took the
// page a tenth of a second or more in the shipped engine, and a person
// narrows the search long before the hundredth.
const SHOWN_MATCHES = 100;

export class SearchAll {
  constructor(app) {
    this.app = app;
    this.picker = new Picker(app.pickers, 'search', {
      on_input: (query) => this.search(query),
      on_action: (name, option) => {
        if (name !== 'pick_open') return;
        // Enter typed before the tasks found came: it opens the first of them.
        if (this.shown_for !== this.query) this.open_when_shown = true;
        else if (option) this.open_match(option);
      },
    });
    this.searching = false;  // a search is on its way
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

  // Searches for `query` as it is typed. One search runs at a time: keys
  // typed while it runs wait, and only the text as it stands when it ends
  // is searched next, so fast typing never queues a search a key.
  async search(query) {
    this.query = query;
    if (this.searching) return;
    this.searching = true;
    try {
      while (this.picker.is_open()) {
        const asked = this.query;
        if (!asked.trim()) {
          this.show([], asked);
          return;
        }
        let matches = null;
        let failed = null;
        try {
          // Changes still on their way are in the file before it is searched.
          await this.app.queue.settle().catch(() => {});
          matches = await this.app.program.search_checklists(asked);
        } catch (e) {
          failed = e;
        }
        if (this.query !== asked) continue;
        if (failed) this.show_note(`The checklists could not be searched: ${message_of(failed)}`);
        else if (this.picker.is_open()) this.show(Array.isArray(matches) ? matches : [], asked);
        return;
      }
    } finally {
      this.searching = false;
    }
  }

  show(matches, query) {
    const doc = this.app.doc;
    const rows = [];
    let path = null;
    for (const match of matches.slice(0, SHOWN_MATCHES)) {
      if (match.path !== path) {
        path = match.path;
        rows.push({ heading: String(match.name) });
      }
      const text = String(match.text);
      const content = marked(doc, text, find_marks(text, query));
      content.className = 'picker-main';
      rows.push({ option: match, content });
    }
    if (query.trim() && !matches.length) rows.push({ heading: 'No task holds this' });
    if (matches.length > SHOWN_MATCHES) {
      // The program gives 500 at most: there may be more.
      const total = matches.length >= 500 ? '500 or more' : String(matches.length);
      rows.push({ heading: `The first ${SHOWN_MATCHES} of ${total}: type more to narrow the search` });
    }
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
      const opened = await app.change_checklist(() => app.program.open_checklist(match.path),
        'The checklist could not be opened');
      if (!opened) return;
    }
    app.reveal_task(match.id);
  }
}
