// The rows of the list, kept in step with the tree. The first rows of a tree
// come from tree.flatten; after an edit, only the rows of the tasks that
// differ between the tree shown and the new one are made again (trees share
// their untouched branches, so the walk goes only where objects differ), and
// the rows in between are kept as they are. A filter makes every row again.
// Also the rows' index: a row's place is found from its task's key.

import { KEY, add_rows, flatten, is_done, keep_counts, list_counts, locate, node_at, place, row_path, same_ends } from './tree.js';

// The most rows put in with one splice call (its arguments); more are joined.
const SPLICE_MAX = 4096;

export class RowList {
  constructor() {
    this.roots = null;
    this.options = null;
    this.rows = [];
    this.version = 0; // goes up whenever rows come or go
    this.by_key = new Map(); // key -> row
    this.top = [];
    this.base = [];
    this.counts = list_counts([]);
  }

  // Shows `roots` with `options` (those of tree.flatten). `version` goes up
  // when any row came or went (`rows` is then changed in place, or a new
  // array); a row kept for a task that changed takes the task's new record.
  update(roots, options) {
    const o = { filter: '', hide_done: false, keep: null, within: null, done_last: false, ...options };
    // Rows in another order than the tree's are made afresh each time.
    const base = this.options && !o.filter.trim() && !this.options.filter.trim() && !o.done_last && !this.options.done_last &&
      o.hide_done === this.options.hide_done && o.within === this.options.within ? this.base_in(roots, o.within) : null;
    if (!base) {
      const result = flatten(roots, o);
      this.rows = result.rows;
      this.version++;
      this.top = result.top;
      this.base = result.base;
      this.counts = result.counts;
      this.by_key = new Map();
      for (const row of this.rows) this.by_key.set(row.key, row);
    } else {
      const top = base.length ? node_at(roots, base).children : roots;
      this.hide_done = o.hide_done;
      this.added = [];
      this.diff_list(this.top, top, null, 1, o.within);
      for (const rows of this.added) for (const row of rows) this.by_key.set(row.key, row);
      this.added = null;
      this.counts = list_counts(top, this.top);
      this.top = top;
      this.base = base;
    }
    this.roots = roots;
    this.options = o;
  }

  // The next update makes every row afresh: for a tree that shares nothing
  // with the one shown (a checklist taken whole from the program).
  forget() {
    this.options = null;
  }

  // The task of row `i`, at `path` in `roots`, changed its text and nothing
  // else: its row and those above it take their new records, with no walk of
  // the tree.
  retext(roots, i, path) {
    let at = path;
    for (let row = this.rows[i]; row; row = row.up) {
      row.node = node_at(roots, at);
      at = at.slice(0, -1);
    }
    const top = this.base.length ? node_at(roots, this.base).children : roots;
    keep_counts(top, this.counts);
    this.top = top;
    this.roots = roots;
  }

  // The path of the task zoomed into (`within`, [] for none) in `roots`;
  // null when it is not there.
  base_in(roots, within) {
    if (within === null) return [];
    return node_at(roots, this.base)?.[KEY] === within ? this.base : locate(roots, within);
  }

  // The index of the row of task `key`, or undefined when it has none.
  get(key) {
    const row = this.by_key.get(key);
    if (!row) return undefined;
    const i = this.rows.indexOf(row);
    return i < 0 ? undefined : i;
  }

  has(key) {
    return this.by_key.has(key);
  }

  // The path of row `i`'s task.
  path(i) {
    return row_path(this, i);
  }

  // Where the task with `key` stood when the rows were last made: the task
  // zoomed into, or a task with a row; null for another. A hint for the
  // tree's walks (tree.with_hint), which check it.
  path_hint(key) {
    if (this.options && key === this.options.within) return this.base.slice();
    const i = this.get(key);
    return i === undefined ? null : this.path(i);
  }

  // The path of the task of `row` (one of the rows), found from the rows.
  path_of_row(row) {
    const steps = [];
    for (let r = row; r; r = r.up) steps.push(this.place(r).pos - 1);
    return this.base.concat(steps.reverse());
  }

  // Where `row` stands among its siblings: { pos, size } (pos from 1).
  place(row) {
    return place(this, row);
  }

  shown(n) {
    return !(this.hide_done && is_done(n));
  }

  // The rows of list `a` become those of list `b`, whose tasks are shown at
  // `depth` below row `up` (null: at the top, below the task `parent_key`).
  diff_list(a, b, up, depth, parent_key) {
    if (a === b) return;
    // The same objects at both ends keep their rows.
    const { start, end_a, end_b } = same_ends(a, b);
    // The same tasks (by key, shown alike) at both ends of what is left keep
    // their rows and are looked into; what lies between gets new rows.
    const same = (x, y) => x[KEY] === y[KEY] && this.shown(x) === this.shown(y);
    let from = start;
    while (from < end_a && from < end_b && same(a[from], b[from])) from++;
    let to_a = end_a;
    let to_b = end_b;
    while (to_a > from && to_b > from && same(a[to_a - 1], b[to_b - 1])) {
      to_a--;
      to_b--;
    }
    if (to_a > from || to_b > from) this.replace(a, from, to_a, b.slice(from, to_b), from, up, depth, parent_key);
    for (let i = start; i < from; i++) this.diff_task(a[i], b[i], depth);
    for (let i = to_b; i < end_b; i++) this.diff_task(a[i - to_b + to_a], b[i], depth);
  }

  // Task `a` became `b` (the same task), with the same rows to show it.
  diff_task(a, b, depth) {
    if (a === b || !this.shown(b)) return;
    const row = this.by_key.get(b[KEY]);
    row.node = b;
    const open_a = a.children.length > 0 && !a.collapsed;
    const open_b = b.children.length > 0 && !b.collapsed;
    if (open_a && open_b) this.diff_list(a.children, b.children, row, depth + 1, row.key);
    else if (open_a || open_b) {
      this.replace(open_a ? a.children : [], 0, open_a ? a.children.length : 0, open_b ? b.children : [],
                   0, row, depth + 1, row.key);
    }
  }

  // The rows of tasks a[from] to a[to - 1] (with theirs below) give way to
  // those of the tasks `added`, which stand from place `at` in their list.
  replace(a, from, to, added, at, up, depth, parent_key) {
    let start = -1;
    for (let i = from; i < a.length && start < 0; i++) {
      if (this.shown(a[i])) start = this.rows.indexOf(this.by_key.get(a[i][KEY]));
    }
    if (start < 0) start = this.end_of(up);
    let count = 0;
    for (let i = from; i < to; i++) if (this.shown(a[i])) count += 1 + this.rows_below(a[i]);
    const rows = [];
    add_rows(rows, added, depth, up, parent_key, this.hide_done);
    for (const row of rows) row.at += at;
    this.splice(start, count, rows);
  }

  // The index after the last row below row `up` (null: after every row).
  end_of(up) {
    if (up === null) return this.rows.length;
    let i = this.rows.indexOf(up) + 1;
    while (i < this.rows.length && this.rows[i].depth > up.depth) i++;
    return i;
  }

  // How many rows show the subtasks of shown task `n`.
  rows_below(n) {
    if (!n.children.length || n.collapsed) return 0;
    let count = 0;
    for (const c of n.children) if (this.shown(c)) count += 1 + this.rows_below(c);
    return count;
  }

  splice(start, count, rows) {
    this.version++;
    const gone = this.rows.slice(start, start + count);
    if (rows.length <= SPLICE_MAX) this.rows.splice(start, count, ...rows);
    else this.rows = this.rows.slice(0, start).concat(rows, this.rows.slice(start + count));
    // A task's row may go in one place and come in another: new rows are
    // indexed once every old one is out.
    for (const row of gone) if (this.by_key.get(row.key) === row) this.by_key.delete(row.key);
    this.added.push(rows);
  }
}
