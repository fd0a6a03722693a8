// The clipboard: a branch copies out as a Markdown checklist, and a paste of
// several lines into a task becomes tasks (the text rules are in paste.js).

import * as tree from './tree.js';
import { KEY } from './tree.js';
import { is_multiline, parse_paste, to_markdown } from './paste.js';
import { message_of } from './notices.js';

export class Clipboard {
  constructor(app) {
    this.app = app;
  }

  bind() {
    this.app.doc.addEventListener('paste', (e) => this.on_paste(e));
  }

  // Copies the cursor's branch; returns false when there is no cursor.
  copy_markdown() {
    const app = this.app;
    const node = app.cursor_node();
    if (!node) return false;
    const text = to_markdown(node);
    const on_copy = (e) => {
      e.preventDefault();
      e.clipboardData.setData('text/plain', text);
    };
    const count = 1 + tree.subtree_counts(node).total;
    const done = () => app.flash(`Copied ${count} ${count === 1 ? 'task' : 'tasks'} as Markdown`);
    const refused = (e) => app.flash(`The clipboard refused the copy${e ? `: ${message_of(e)}` : ''}`);
    // The copy command where the engine allows it from a key press; else the
    // asynchronous clipboard (the web view may keep the command from pages).
    let copied = false;
    app.doc.addEventListener('copy', on_copy, { once: true });
    try {
      copied = app.doc.execCommand('copy');
    } catch {
      copied = false;
    }
    app.doc.removeEventListener('copy', on_copy);
    if (copied) done();
    else if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).then(done, refused);
    else refused(null);
    return true;
  }

  on_paste(e) {
    const app = this.app;
    if (!app.view.is_text(e.target) || app.busy) return;
    const text = e.clipboardData ? e.clipboardData.getData('text/plain') : '';
    if (!is_multiline(text)) return;
    e.preventDefault();
    this.paste_tasks(text);
  }

  // Pasted lines become tasks after the cursor's (in its place when it is
  // empty), the cursor going to the last one.
  paste_tasks(text) {
    const app = this.app;
    const row = app.cursor_row();
    const nodes = parse_paste(text);
    if (!nodes.length) return;
    let roots = app.roots;
    const current = app.cursor_node();
    if (row && current && current.text === '' && current.children.length === 0) {
      roots = app.tree.insert(roots, row.key, 'after', nodes);
      roots = app.tree.remove(roots, row.key);
    } else if (row) {
      roots = app.tree.insert(roots, row.key, 'after', nodes);
    } else {
      roots = app.tree.insert(roots, app.zoom, 'last', nodes);
    }
    let last = nodes[nodes.length - 1];
    while (last.children.length) last = last.children[last.children.length - 1];
    app.commit(roots, { cursor: last[KEY], mode: 'edit', caret: 'end' });
  }
}
