// The virtual list: keeps one element per visible row that is on screen (or
// focused), reusing elements as the list scrolls, and updates only what
// changed in each. A task's text wraps and keeps its line breaks, so a row
// may be taller than the standard one: rows on screen are measured as they
// change size, and the list places every row from those heights.

import { completion, is_done, percent_done, subtree_counts } from './tree.js';
import { find_marks } from './filter_query.js';
import { is_cut, shown_text } from './line_breaks.js';
import { RowOffsets } from './row_offsets.js';
import { note_parts } from './task_note.js';
import { make_chip_layer, show_chips } from './chips.js';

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

  // A text area grows with its text through its box: a copy of the text
  // (the box's data-value) lies under it and gives the box its height.
  const text_box = doc.createElement('div');
  text_box.className = 'text-box';
  const text = doc.createElement('textarea');
  text.className = 'text';
  text.rows = 1;
  text.tabIndex = -1;
  text.autocomplete = 'off';
  text.spellcheck = false;
  text.setAttribute('aria-label', 'Task');
  // The filter's matches, marked over the text in a copy laid out as it is.
  const marks = doc.createElement('div');
  marks.className = 'marks';
  marks.setAttribute('aria-hidden', 'true');
  // A text with a note, not being edited: its first line and its note as
  // they show (task_note.js), over the field, whose own text is then unseen.
  const face = doc.createElement('div');
  face.className = 'face';
  face.setAttribute('aria-hidden', 'true');
  const face_first = doc.createElement('span');
  face_first.className = 'first';
  const face_note = doc.createElement('span');
  face_note.className = 'note';
  const note_text = doc.createElement('span');
  note_text.className = 'note-text';
  const more = doc.createElement('span');
  more.className = 'more';
  more.textContent = '…';
  more.title = 'More lines: select the task to see them';
  face_note.append(note_text, more);
  face.append(face_first, face_note);
  const chips = make_chip_layer(doc);
  text_box.append(text, face, marks, chips);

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

  row.append(twisty, check, text_box, rollup, progress, grip);
  row._parts = { twisty, check, text, text_box, marks, face, face_first, note_text, more, chips, rollup, rollup_label, rollup_fill, progress, bar, fill, pct };
  row._state = {};
  return row;
}

// Fills `box` with `text`, the places where it holds the words of the
// filter `query` (any case, any accents) as <mark>s; empty without a match.
function mark_matches(box, text, query) {
  const found = query ? find_marks(text, query) : [];
  box.replaceChildren();
  if (!found.length) return;
  let at = 0;
  for (const [start, end] of found) {
    box.append(text.slice(at, start));
    const m = box.ownerDocument.createElement('mark');
    m.textContent = text.slice(start, end);
    box.append(m);
    at = end;
  }
  box.append(text.slice(at));
}

export class ListView {
  constructor(doc, list, spacer) {
    this.doc = doc;
    this.list = list;
    this.spacer = spacer;
    this.by_key = new Map(); // key -> element on screen
    this.spare = [];
    this.rows = [];
    this.version = null;
    this.ctx = null;
    this.row_h = 34;
    this.offsets = new RowOffsets(this.row_h);
    this.tall = new Map(); // key -> measured height, for rows not of the standard one
    this.sizes = typeof ResizeObserver === 'function' ? new ResizeObserver((entries) => this.resized(entries)) : null;
  }

  measure() {
    const h = parseFloat(getComputedStyle(this.doc.documentElement).getPropertyValue('--row-h'));
    if (h > 0) this.row_h = h;
    this.offsets = new RowOffsets(this.row_h);
    this.rows = [];
  }

  // Takes every row element away, so that the next rows drawn start afresh
  // (measured as they come): after rows of tasks no longer shown at all.
  clear() {
    for (const el of [...this.by_key.values(), ...this.spare]) {
      if (this.sizes) this.sizes.unobserve(el);
      el.remove();
    }
    this.by_key.clear();
    this.spare = [];
    this.tall.clear();
    this.rows = [];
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
    const top = this.offsets.top(index);
    const bottom = top + this.offsets.height(index);
    const view_h = this.list.clientHeight;
    if (top < this.list.scrollTop) this.list.scrollTop = top;
    else if (bottom > this.list.scrollTop + view_h) this.list.scrollTop = Math.max(0, bottom - view_h);
  }

  // Draws the rows in view. `ctx`: { cursor, mode, filtering, index,
  // selected } (index: the RowList the rows come from, which finds a task's
  // row; selected: { from, to }, the rows selected together, or null).
  render(rows, ctx) {
    if (rows !== this.rows || ctx.index.version !== this.version) this.place_all(rows, ctx.index);
    this.rows = rows;
    this.version = ctx.index.version;
    this.ctx = ctx;
    this.spacer.style.height = `${this.offsets.total()}px`;
    const top = this.list.scrollTop;
    const view_h = this.list.clientHeight || 600;
    const first = Math.max(0, this.offsets.index_at(top) - OVERSCAN);
    const last = Math.min(rows.length - 1, this.offsets.index_at(top + view_h) + OVERSCAN);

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
        el = this.spare.pop() || this.new_row();
        el.hidden = false;
        el._key = key;
        this.by_key.set(key, el);
      }
      this.update(el, rows[i], i, ctx);
    }
  }

  new_row() {
    const el = this.list.appendChild(make_row(this.doc));
    if (this.sizes) this.sizes.observe(el);
    return el;
  }

  // A new list of rows: the heights measured before carry over to the rows
  // of the same tasks, and those of tasks no longer shown are dropped.
  place_all(rows, index) {
    this.offsets.reset(rows.length);
    for (const [key, h] of this.tall) {
      const i = index.get(key);
      if (i === undefined) this.tall.delete(key);
      else this.offsets.set_height(i, h);
    }
  }

  // Rows on screen changed size (their text wrapped or gained a line, or
  // the window's width changed): takes their heights, keeps the rows in
  // view where they were, and places the rows again.
  resized(entries) {
    if (!this.ctx) return;
    let changed = false;
    let shift = 0;
    const scroll_top = this.list.scrollTop;
    for (const entry of entries) {
      const el = entry.target;
      if (el.hidden || el._key === undefined) continue;
      const i = this.ctx.index.get(el._key);
      const h = el.offsetHeight;
      if (i === undefined || this.rows[i]?.key !== el._key || h === 0) continue;
      const top = this.offsets.top(i);
      const delta = this.offsets.set_height(i, h);
      if (delta === 0) continue;
      changed = true;
      if (h === this.row_h) this.tall.delete(el._key);
      else this.tall.set(el._key, h);
      if (top < scroll_top) shift += delta;
    }
    if (!changed) return;
    this.spacer.style.height = `${this.offsets.total()}px`;
    if (shift) this.list.scrollTop = scroll_top + shift;
    this.render(this.rows, this.ctx);
  }

  update(el, row, index, ctx) {
    const s = el._state;
    const p = el._parts;
    const n = row.node;
    const y = this.offsets.top(index);
    if (s.y !== y) {
      el.style.transform = `translateY(${y}px)`;
      s.y = y;
    }
    const { pos, size } = ctx.index.place(row);
    if (s.pos !== pos || s.size !== size) {
      el.setAttribute('aria-posinset', String(pos));
      el.setAttribute('aria-setsize', String(size));
      s.pos = pos;
      s.size = size;
    }
    if (s.depth !== row.depth) {
      el.style.setProperty('--depth', String(row.depth));
      el.setAttribute('aria-level', String(row.depth));
      s.depth = row.depth;
    }
    const is_cursor = row.key === ctx.cursor;
    // Selected (highlighted, no caret) or being edited (framed, its caret
    // in it): one task edited, one or a run of them selected.
    const sel = ctx.selected;
    const selected = sel ? index >= sel.from && index <= sel.to : is_cursor && ctx.mode === 'row';
    const editing = is_cursor && ctx.mode === 'edit';
    if (s.selected !== selected || s.editing !== editing) {
      el.classList.toggle('selected', selected);
      el.classList.toggle('editing', editing);
      el.setAttribute('aria-selected', String(selected || editing));
      s.selected = selected;
      s.editing = editing;
    }
    const has_children = n.children.length > 0;
    const expanded = has_children && (!n.collapsed || ctx.filtering);
    if (s.node !== n || s.filtering !== ctx.filtering) {
      if (s.text !== n.text) {
        const shown = shown_text(n.text);
        if (p.text.value !== shown) p.text.value = shown;
        s.text = n.text;
      }
      const done = is_done(n);
      p.check.checked = done;
      el.setAttribute('aria-checked', String(done));
      el.classList.toggle('done', done);
      el.classList.toggle('has-children', has_children);
      el.classList.toggle('collapsed', has_children && !expanded);
      if (has_children) {
        el.setAttribute('aria-expanded', String(expanded));
        p.twisty.setAttribute('aria-label', expanded ? 'Collapse' : 'Expand');
        // A parent's one indicator: how far its subtasks are, done ones full.
        const c = subtree_counts(n);
        const pct = percent_done(c);
        p.rollup_label.textContent = `${c.done}/${c.total}`;
        p.rollup_fill.style.width = `${pct}%`;
        p.rollup.title = `${c.done} of ${c.total} subtasks done, ${pct}% complete`;
      } else {
        el.removeAttribute('aria-expanded');
        p.twisty.removeAttribute('aria-label');
        p.rollup_label.textContent = '';
      }
      // A task without subtasks shows its progress, 100% when done; a
      // parent's one indicator is its roll-up, its own stored figure unused.
      const own = has_children ? 0 : completion(n);
      if (s.progress !== own || s.parent !== has_children) {
        p.fill.style.width = `${own}%`;
        p.pct.textContent = has_children ? '' : `${own}%`;
        // The tooltip is the page's own: the engine's keeps the text it
        // opened with while the pointer stays, so it would show the old value.
        p.progress.dataset.tip = has_children ? '' : `Progress ${own}% (click to set, Alt+0…9)`;
        if (has_children) p.progress.removeAttribute('aria-label');
        else p.progress.setAttribute('aria-label', `Progress ${own}%`);
        el.classList.toggle('no-progress', own === 0);
        s.progress = own;
        s.parent = has_children;
      }
      s.node = n;
      s.filtering = ctx.filtering;
    }
    this.show_note(el, n.text, editing ? 'edit' : selected ? 'whole' : 'cut');
    const query = ctx.query || '';
    if (s.marked !== s.laid_out || s.query !== query) {
      mark_matches(p.marks, s.laid_out, query);
      s.marked = s.laid_out;
      s.query = query;
    }
    // Raw text while the cursor's text takes keys (not while the filter
    // field has them). A task with a note shows its first line's chips; the
    // note stays under it.
    const typing = editing && this.doc.activeElement === p.text;
    const whole = shown_text(n.text);
    const chip_text = el.classList.contains('noted') ? whole.slice(0, whole.indexOf('\n')) : whole;
    show_chips(el, p.chips, chip_text, { editing: typing, done: el.classList.contains('done'), query });
    const read_only = ctx.read_only === true || is_cut(n.text);
    if (s.read_only !== read_only) {
      p.text.readOnly = read_only;
      s.read_only = read_only;
    }
    if (s.cursor !== is_cursor || s.mode !== ctx.mode) {
      el.classList.toggle('cursor', is_cursor);
      // One way into the tree from the keyboard: the cursor's text in edit
      // mode, its row otherwise.
      el.tabIndex = is_cursor && ctx.mode === 'row' ? 0 : -1;
      p.text.tabIndex = is_cursor && ctx.mode === 'edit' ? 0 : -1;
      s.cursor = is_cursor;
      s.mode = ctx.mode;
    }
  }

  // Shows the text of task `text` in row `el` for `how`: 'edit' (the field
  // alone, whole), 'whole' (the first line and the whole note, quieter) or
  // 'cut' (the first line and the note's first line, marked when there is
  // more). The box takes the height of what shows; the filter's marks are
  // laid over it (`laid_out`).
  show_note(el, text, how) {
    const s = el._state;
    const p = el._parts;
    if (s.note_of === text && s.note_how === how) return;
    const shown = shown_text(text);
    const parts = how === 'edit' ? null : note_parts(shown, how === 'cut');
    const noted = parts !== null && shown.indexOf('\n') >= 0;
    el.classList.toggle('noted', noted);
    if (noted) {
      p.face_first.textContent = parts.first;
      p.note_text.textContent = parts.note;
      p.more.hidden = !parts.more;
      el.classList.toggle('cut-note', how === 'cut');
    }
    // A cut note is one line: the box is as tall as the first line and one.
    s.laid_out = noted && how === 'cut' ? `${parts.first}\n${parts.note}` : shown;
    p.text_box.dataset.value = noted && how === 'cut' ? `${parts.first}\n.` : shown;
    s.note_of = text;
    s.note_how = how;
  }
}
