// The mouse on the rows: the check box, the twisty, a click on the progress
// bar, and dragging a task by its grip to before, after or into another.

import * as tree from './tree.js';
import { set_progress_of, toggle_collapse_of, toggle_done_at } from './actions.js';

// The progress a click at `x` sets on a bar spanning `left` to `left+width`:
// the nearest tenth, within 0…100.
export function progress_at(x, left, width) {
  const p = Math.round(((x - left) / Math.max(1, width)) * 10) * 10;
  return Math.max(0, Math.min(100, p));
}

export function bind_pointer(app, list) {
  const view = app.view;
  list.addEventListener('change', (e) => {
    if (!e.target.classList.contains('check')) return;
    const key = view.key_of(e.target);
    if (key !== null) {
      app.set_cursor(key, app.mode);
      // A tick not taken (a read-only checklist, a switch on its way) is
      // taken back off the box.
      if (!toggle_done_at(app, key)) e.target.checked = !e.target.checked;
    }
  });
  list.addEventListener('click', (e) => {
    const key = view.key_of(e.target);
    if (key === null) return;
    if (e.target.closest('.twisty')) {
      app.set_cursor(key, 'row');
      toggle_collapse_of(app, key);
    }
  });
  list.addEventListener('mousedown', (e) => {
    const bar = e.target.closest && e.target.closest('.progress');
    if (!bar) return;
    const key = view.key_of(bar);
    if (key === null) return;
    const r = bar.querySelector('.progress-bar').getBoundingClientRect();
    if (r.width === 0) return; // a parent has no bar of its own to click
    e.preventDefault();
    app.set_cursor(key, app.mode);
    set_progress_of(app, key, progress_at(e.clientX, r.left, r.width));
  });
  bind_drag(app, list);
}

function bind_drag(app, list) {
  const view = app.view;
  let dragging = null;
  let marked = null;
  const unmark = () => {
    if (marked) marked.classList.remove('drop-before', 'drop-after', 'drop-inside');
    marked = null;
  };
  const place = (e) => {
    const row = e.target.closest && e.target.closest('.row');
    const key = view.key_of(row);
    if (key === null || key === dragging) return null;
    const r = row.getBoundingClientRect();
    const y = (e.clientY - r.top) / Math.max(1, r.height);
    return { row, key, where: y < 0.3 ? 'before' : y > 0.7 ? 'after' : 'last' };
  };
  list.addEventListener('dragstart', (e) => {
    const key = view.key_of(e.target);
    if (key === null || !e.target.classList.contains('grip')) return;
    dragging = key;
    e.dataTransfer.effectAllowed = 'move';
    const path = app.tree.locate(app.roots, key);
    e.dataTransfer.setData('text/plain', path ? tree.node_at(app.roots, path).text : '');
  });
  list.addEventListener('dragover', (e) => {
    if (dragging === null) return;
    const p = place(e);
    unmark();
    if (!p) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'move';
    marked = p.row;
    marked.classList.add(p.where === 'last' ? 'drop-inside' : `drop-${p.where}`);
  });
  list.addEventListener('dragleave', (e) => {
    if (e.target === marked) unmark();
  });
  list.addEventListener('drop', (e) => {
    if (dragging === null) return;
    const p = place(e);
    unmark();
    const key = dragging;
    dragging = null;
    if (!p) return;
    e.preventDefault();
    app.commit(app.tree.move_to(app.roots, key, p.key, p.where), { cursor: key, mode: 'row' });
  });
  list.addEventListener('dragend', () => {
    dragging = null;
    unmark();
  });
}
