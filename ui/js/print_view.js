// The checklist on paper. The list on screen draws only the rows in view, so
// printing first builds the whole list as it shows (every row, a collapsed
// task's subtasks left out as on screen) as plain markup that only the print
// style shows (app.css, @media print), has the window print the page
// (window.print(): the window shows the system's print dialog) and removes
// that markup after.

import { completion, is_done, percent_done, subtree_counts } from './tree.js';
import { shown_text } from './line_breaks.js';
import { note_parts } from './task_note.js';

const PRINT_VIEW_ID = 'print-view';

function element(doc, tag, className, text) {
  const el = doc.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

// One task on paper: its box, its first line, its figure (a parent's
// subtasks done, a task's own progress when begun) and its note.
function print_row(doc, row, filtering) {
  const n = row.node;
  const done = is_done(n);
  const has_children = n.children.length > 0;
  const el = element(doc, 'div', 'print-row');
  el.style.setProperty('--depth', String(row.depth));
  el.classList.toggle('done', done);
  el.classList.toggle('collapsed', has_children && n.collapsed && !filtering);
  el.append(element(doc, 'span', 'print-box', done ? '☑' : '☐'));
  const body = element(doc, 'div', 'print-body');
  const parts = note_parts(shown_text(n.text), false);
  const line = element(doc, 'div', 'print-line');
  line.append(element(doc, 'span', 'print-text', parts.first));
  let figure = '';
  if (has_children) {
    const c = subtree_counts(n);
    figure = `${c.done}/${c.total} · ${percent_done(c)}%`;
  } else if (!done && completion(n) > 0) {
    figure = `${completion(n)}%`;
  }
  if (figure) line.append(element(doc, 'span', 'print-figure', figure));
  body.append(line);
  if (parts.note) body.append(element(doc, 'div', 'print-note', parts.note));
  el.append(body);
  return el;
}

// The print view of `rows` (those of the list, in its order) under the
// checklist's `name`, with the list's `counts` ({done, total}).
export function build_print_view(doc, { name, rows, counts, filtering = false }) {
  const view = element(doc, 'section', 'print-view');
  view.id = PRINT_VIEW_ID;
  view.setAttribute('aria-hidden', 'true');
  const head = element(doc, 'header', 'print-head');
  head.append(element(doc, 'h1', 'print-title', name));
  if (counts && counts.total) {
    head.append(element(doc, 'p', 'print-counts', `${counts.done} of ${counts.total} done · ${percent_done(counts)}%`));
  }
  view.append(head);
  const list = element(doc, 'div', 'print-list');
  for (const row of rows) list.append(print_row(doc, row, filtering));
  view.append(list);
  return view;
}

// Removes a print view left in the page, if any.
export function remove_print_view(doc) {
  const old = doc.getElementById(PRINT_VIEW_ID);
  if (old) old.remove();
}

// Prints the list as the app shows it. window.print() returns once the
// page has been handed to the printer (or the dialog was cancelled).
export function print_checklist(app) {
  const doc = app.doc;
  remove_print_view(doc);
  const view = build_print_view(doc, {
    name: app.$('name').textContent,
    rows: app.rows,
    counts: app.counts,
    filtering: app.filter !== '',
  });
  doc.body.append(view);
  try {
    doc.defaultView.print();
  } finally {
    view.remove();
  }
  return true;
}
