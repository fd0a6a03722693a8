// The clipboard: the selected tasks (or the cursor's) cut or copied out as a
// Markdown checklist with their exact form beside it (task_clipboard.js),
// and pasted back: the exact tasks when Tickwell copied them, else pasted
// lines become tasks (the text rules are in paste.js).

import * as tree from './tree.js';
import { KEY } from './tree.js';
import { is_multiline, parse_paste } from './paste.js';
import { message_of } from './notices.js';
import { clipboard_forms, for_tree, markdown_of, read_exact } from './task_clipboard.js';
import { remove_branches } from './tree_batch.js';

const tasks = (n) => `${n} ${n === 1 ? 'task' : 'tasks'}`;
const count_of = (nodes) => nodes.reduce((n, node) => n + 1 + tree.subtree_counts(node).total, 0);

export class Clipboard {
  constructor(app) {
    this.app = app;
  }

  bind() {
    const d = this.app.doc;
    d.addEventListener('paste', (e) => this.on_paste(e));
    // The engine offers a paste to a selected task (no text field) only
    // when the page says it takes one.
    d.addEventListener('beforepaste', (e) => {
      if (this.takes_paste()) e.preventDefault();
    });
  }

  // Whether a paste goes to the selected tasks: the keys are on a task's row
  // (not its text), or on the page while a task is selected or the list is
  // empty. (The engine aims a paste where the document's text selection
  // is, so the focus says it.)
  takes_paste() {
    const app = this.app;
    const active = app.doc.activeElement;
    if (!app.client || app.view.is_text(active)) return false;
    const where = app.where(active);
    return where === 'row' || where === 'empty';
  }

  // Puts `forms` (text by type) on the clipboard; `done` when it took them.
  write(forms, done) {
    const app = this.app;
    const refused = (e) => app.flash(`The clipboard refused the copy${e ? `: ${message_of(e)}` : ''}`);
    const on_copy = (e) => {
      e.preventDefault();
      for (const [type, text] of Object.entries(forms)) {
        try {
          e.clipboardData.setData(type, text);
        } catch {
          // An engine that keeps to the standard types has the HTML form.
        }
      }
    };
    // The copy command where the engine allows it from a key press; else the
    // asynchronous clipboard (the web view may keep the command from pages).
    // The engine offers the command with no text selected only when the
    // page says it copies something.
    const offer = (e) => e.preventDefault();
    let copied = false;
    app.doc.addEventListener('beforecopy', offer);
    app.doc.addEventListener('copy', on_copy, { once: true });
    try {
      copied = app.doc.execCommand('copy');
    } catch {
      copied = false;
    }
    app.doc.removeEventListener('copy', on_copy);
    app.doc.removeEventListener('beforecopy', offer);
    if (copied) return done();
    const c = navigator.clipboard;
    if (c && c.write && typeof ClipboardItem === 'function' && forms['text/html']) {
      const item = new ClipboardItem({
        'text/plain': new Blob([forms['text/plain']], { type: 'text/plain' }),
        'text/html': new Blob([forms['text/html']], { type: 'text/html' }),
      });
      return c.write([item]).then(done, refused);
    }
    if (c && c.writeText) return c.writeText(forms['text/plain']).then(done, refused);
    return refused(null);
  }

  // Copies the selected branches as a Markdown checklist alone.
  copy_markdown() {
    const nodes = this.app.selected_rows().map((r) => r.node);
    if (!nodes.length) return false;
    const n = count_of(nodes);
    this.write({ 'text/plain': markdown_of(nodes) }, () => this.app.flash(`Copied ${tasks(n)} as Markdown`));
    return true;
  }

  // Ctrl+C or Ctrl+X: the selected branches (the cursor's when none) go to
  // the clipboard, and with `cut` out of the list, as one step. Typing in a
  // task with some of its text selected, the key is the text's own: false.
  copy_selected(e, { cut }) {
    const app = this.app;
    const input = e && app.view.is_text(e.target) ? e.target : null;
    if (input && input.selectionStart !== input.selectionEnd) return false;
    const rows = app.selected_rows();
    if (!rows.length) return false;
    const nodes = rows.map((r) => r.node);
    const n = count_of(nodes);
    if (cut && !app.editable()) return true;
    this.write(clipboard_forms(nodes), () => {
      if (!cut) app.flash(`Copied ${tasks(n)}`);
    });
    if (cut) this.remove(rows, n);
    return true;
  }

  // Takes the branches of `rows` out of the list (n tasks in all), the
  // cursor going to the row after them, else before them.
  remove(rows, n) {
    const app = this.app;
    const set = new Set(rows.map((r) => r.key));
    const range = app.selection_range() || { from: app.index.get(rows[0].key), to: app.index.get(rows[0].key) };
    const inside = (row) => {
      for (let up = row; up; up = up.up) if (set.has(up.key)) return true;
      return false;
    };
    let later = range.to + 1;
    while (later < app.rows.length && inside(app.rows[later])) later++;
    const next = later < app.rows.length ? app.rows[later].key : range.from > 0 ? app.rows[range.from - 1].key : null;
    if (app.commit(remove_branches(app.roots, set), { cursor: next, mode: 'row' })) app.offer_undo(`Cut ${tasks(n)}`);
  }

  on_paste(e) {
    const app = this.app;
    if (app.busy || !app.client) return;
    const data = e.clipboardData;
    const get = (type) => {
      try {
        return data ? data.getData(type) : '';
      } catch {
        return '';
      }
    };
    if (app.view.is_text(e.target)) {
      const exact = read_exact(get);
      const text = get('text/plain');
      if (!exact && !is_multiline(text)) return;
      e.preventDefault();
      this.paste_tasks(exact || parse_paste(text), { editing: true });
      return;
    }
    if (!this.takes_paste()) return;
    e.preventDefault();
    const nodes = read_exact(get) || parse_paste(get('text/plain'));
    if (!nodes.length) app.flash('The clipboard holds no tasks to paste');
    else this.paste_tasks(nodes, { editing: false });
  }

  // Pasted tasks go after the cursor's task (in its place when it is an
  // empty one being typed in), or below the last of the tasks selected;
  // those whose id the checklist has already get new ones. Typing, the
  // cursor goes to the last task pasted; else the tasks pasted are selected.
  paste_tasks(pasted, { editing }) {
    const app = this.app;
    if (!pasted.length) return;
    const nodes = for_tree(pasted, app.roots);
    const row = app.cursor_row();
    const selected = app.selected_rows();
    const after = editing || !selected.length ? row : selected[selected.length - 1];
    let roots = app.roots;
    const current = app.cursor_node();
    if (editing && row && current && current.text === '' && current.children.length === 0) {
      roots = app.tree.insert(roots, row.key, 'after', nodes);
      roots = app.tree.remove(roots, row.key);
    } else if (after) {
      roots = app.tree.insert(roots, after.key, 'after', nodes);
    } else {
      roots = app.tree.insert(roots, app.zoom, 'last', nodes);
    }
    if (editing) {
      let last = nodes[nodes.length - 1];
      while (last.children.length) last = last.children[last.children.length - 1];
      app.commit(roots, { cursor: last[KEY], mode: 'edit', caret: 'end' });
      return;
    }
    const first = nodes[0][KEY];
    const last = nodes[nodes.length - 1][KEY];
    if (!app.commit(roots, { cursor: last, mode: 'row' })) return;
    if (first !== last) {
      app.change({ anchor: first });
      app.render();
    }
    app.flash(`Pasted ${tasks(count_of(nodes))}`);
  }
}
