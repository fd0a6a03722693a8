// The virtual list: keeps one element per visible row that is on screen (or
// focused), reusing elements as the list scrolls, and updates only what
// changed in each.

import { subtree_counts } from './tree.js';

const OVERSCAN = 8;

function make_row(doc) {
  const row = doc.createElement('div');
  row.className = 'row';
  row.setAttribute('role', 'treeitem');
  row.tabIndex = -1;

  const twisty = doc.createElement('button');
  twisty.type = 'button';
  twisty.className = 'twisty';
  twisty.tabIndex = -1;

  const check = doc.createElement('input');
  check.type = 'checkbox';
  check.className = 'check';
  check.tabIndex = -1;
  check.setAttribute('aria-label', 'Done');

  const text = doc.createElement('input');
  text.type = 'text';
  text.className = 'text';
  text.tabIndex = -1;
  text.autocomplete = 'off';
  text.spellcheck = false;
  text.setAttribute('aria-label', 'Task');

  const rollup = doc.createElement('span');
  rollup.className = 'rollup';
  const rollup_label = doc.createElement('span');
  const rollup_bar = doc.createElement('span');
  rollup_bar.className = 'rollup-bar';
  const rollup_fill = doc.createElement('span');
  rollup_fill.className = 'rollup-fill';
  rollup_bar.append(rollup_fill);
  rollup.append(rollup_label, rollup_bar);

  const progress = doc.createElement('span');
  progress.className = 'progress';
  const bar = doc.createElement('span');
  bar.className = 'progress-bar';
  const fill = doc.createElement('span');
  fill.className = 'progress-fill';
  bar.append(fill);
  const pct = doc.createElement('span');
  pct.className = 'progress-pct';
  progress.append(bar, pct);

  const grip = doc.createElement('span');
  grip.className = 'grip';
  grip.draggable = true;
  grip.title = 'Drag to move';

  row.append(twisty, check, text, rollup, progress, grip);
  row._parts = { twisty, check, text, rollup_label, rollup_fill, progress, bar, fill, pct };
  row._state = {};
  return row;
}

export class ListView {
  constructor(doc, list, spacer) {
    this.doc = doc;
    this.list = list;
    this.spacer = spacer;
    this.by_key = new Map(); // key -> element on screen
    this.spare = [];
    this.rows = [];
    this.row_h = 34;
  }

  measure() {
    const h = parseFloat(getComputedStyle(this.doc.documentElement).getPropertyValue('--row-h'));
    if (h > 0) this.row_h = h;
  }

  // The row element of task `key` while it is on screen, else null.
  element_for(key) {
    return this.by_key.get(key) || null;
  }

  // The text field of task `key` while its row is on screen, else null.
  text_input(key) {
    const el = this.by_key.get(key);
    return el ? el._parts.text : null;
  }

  // The key of the task whose row holds `target` (any element in it), or
  // null for an element outside the rows.
  key_of(target) {
    const row = target && target.closest ? target.closest('.row') : null;
    return row && row._key !== undefined ? row._key : null;
  }

  // Whether `target` is the text field of a row.
  is_text(target) {
    return !!(target && target.classList && target.classList.contains('text'));
  }

  // Scrolls so that row `index` is in view.
  reveal(index) {
    const top = index * this.row_h;
    const bottom = top + this.row_h;
    const view_h = this.list.clientHeight;
    if (top < this.list.scrollTop) this.list.scrollTop = top;
    else if (bottom > this.list.scrollTop + view_h) this.list.scrollTop = Math.max(0, bottom - view_h);
  }

  // Draws the rows in view. `ctx`: { cursor, mode, filtering }.
  render(rows, ctx) {
    this.rows = rows;
    const h = this.row_h;
    this.spacer.style.height = `${rows.length * h}px`;
    const top = this.list.scrollTop;
    const view_h = this.list.clientHeight || 600;
    const first = Math.max(0, Math.floor(top / h) - OVERSCAN);
    const last = Math.min(rows.length - 1, Math.ceil((top + view_h) / h) + OVERSCAN);

    const wanted = new Map();
    for (let i = first; i <= last; i++) wanted.set(rows[i].key, i);
    // The focused row stays even when scrolled away, so typing goes on.
    const active = this.doc.activeElement;
    const active_row = active && active.closest ? active.closest('.row') : null;
    if (active_row && active_row._key !== undefined && !wanted.has(active_row._key)) {
      const i = ctx.index.get(active_row._key);
      if (i !== undefined) wanted.set(active_row._key, i);
    }

    for (const [key, el] of this.by_key) {
      if (!wanted.has(key)) {
        this.by_key.delete(key);
        el.hidden = true;
        el._key = undefined;
        el._state = {};
        this.spare.push(el);
      }
    }
    for (const [key, i] of wanted) {
      let el = this.by_key.get(key);
      if (!el) {
        el = this.spare.pop() || this.list.appendChild(make_row(this.doc));
        el.hidden = false;
        el._key = key;
        this.by_key.set(key, el);
      }
      this.update(el, rows[i], i, ctx);
    }
  }

  update(el, row, index, ctx) {
    const s = el._state;
    const p = el._parts;
    const n = row.node;
    if (s.index !== index) {
      el.style.transform = `translateY(${index * this.row_h}px)`;
      s.index = index;
    }
    if (s.pos !== row.pos || s.size !== row.size) {
      el.setAttribute('aria-posinset', String(row.pos));
      el.setAttribute('aria-setsize', String(row.size));
      s.pos = row.pos;
      s.size = row.size;
    }
    if (s.depth !== row.depth) {
      el.style.setProperty('--depth', String(row.depth));
      el.setAttribute('aria-level', String(row.depth));
      s.depth = row.depth;
    }
    const has_children = n.children.length > 0;
    const expanded = has_children && (!n.collapsed || ctx.filtering);
    if (s.node !== n || s.filtering !== ctx.filtering) {
      if (p.text.value !== n.text) p.text.value = n.text;
      p.check.checked = n.done;
      el.setAttribute('aria-checked', String(n.done));
      el.classList.toggle('done', n.done);
      el.classList.toggle('has-children', has_children);
      el.classList.toggle('collapsed', has_children && !expanded);
      if (has_children) {
        el.setAttribute('aria-expanded', String(expanded));
        p.twisty.setAttribute('aria-label', expanded ? 'Collapse' : 'Expand');
        const c = subtree_counts(n);
        p.rollup_label.textContent = `${c.done}/${c.total}`;
        p.rollup_fill.style.width = `${c.total ? (100 * c.done) / c.total : 0}%`;
      } else {
        el.removeAttribute('aria-expanded');
        p.twisty.removeAttribute('aria-label');
        p.rollup_label.textContent = '';
      }
      if (s.progress !== n.progress) {
        p.fill.style.width = `${n.progress}%`;
        p.pct.textContent = `${n.progress}%`;
        p.progress.title = `Progress ${n.progress}% (click to set, Alt+0…9)`;
        el.classList.toggle('no-progress', n.progress === 0);
        s.progress = n.progress;
      }
      s.node = n;
      s.filtering = ctx.filtering;
    }
    const is_cursor = row.key === ctx.cursor;
    if (s.cursor !== is_cursor || s.mode !== ctx.mode) {
      el.classList.toggle('cursor', is_cursor);
      el.setAttribute('aria-selected', String(is_cursor));
      // One way into the tree from the keyboard: the cursor's text in edit
      // mode, its row otherwise.
      el.tabIndex = is_cursor && ctx.mode === 'row' ? 0 : -1;
      p.text.tabIndex = is_cursor && ctx.mode === 'edit' ? 0 : -1;
      s.cursor = is_cursor;
      s.mode = ctx.mode;
    }
  }
}
