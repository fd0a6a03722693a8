// Several tasks selected together: which tasks a run of rows stands for, and
// what each action does to all of them at once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as tree from '../../js/tree.js';
import { RowList } from '../../js/rows.js';
import { extended, extended_to, selected_range, top_most_rows } from '../../js/selection.js';
import { ON_SELECTION, SELECTION_ACTIONS } from '../../js/selection_actions.js';
import { outline_of, tasks_from_marked_outline } from '../support/outline.js';

// A page over the tree of `src` (an outline with marks: support/outline.js), its rows as
// the list shows them, a run selected from the task `from` to the task `to`:
// enough of the controller for the actions, recording its commits.
function page(src, from, to, { done_last = false } = {}) {
  const app = {
    roots: tree.adopt(tasks_from_marked_outline(src)), row_list: new RowList(), zoom: null, done_last, commits: 0, flashed: [],
    tree: tree.with_hint(() => null),
    refresh() {
      this.row_list.update(this.roots, { done_last: this.done_last });
      this.rows = this.row_list.rows;
    },
    key(text) { return this.rows.find((r) => r.node.text === text).key; },
    selection_range() { return selected_range(this.row_list, this.anchor, this.cursor); },
    selected_rows() {
      const r = this.selection_range();
      return r ? top_most_rows(this.rows, r.from, r.to) : this.rows.filter((row) => row.key === this.cursor);
    },
    commit(next, { cursor = this.cursor } = {}) {
      if (next === this.roots) return false;
      this.roots = next;
      this.commits++;
      if (cursor !== this.cursor) this.anchor = null;
      this.cursor = cursor;
      this.refresh();
      return true;
    },
    change(c) { Object.assign(this, c); },
    render() {}, focus_cursor() {}, history: { seal() {} },
    flash(m) { this.flashed.push(m); }, offer_undo(m) { this.flashed.push(m); },
  };
  app.refresh();
  app.anchor = app.key(from);
  app.cursor = app.key(to);
  return app;
}

const marks = (roots) => outline_of(roots);

test('a run of rows stands for its top-most tasks: a selected branch counts once', () => {
  const cases = [
    // [outline, from, to, top-most]
    ['a,b,c', 'a', 'c', 'a,b,c'],
    ['a,b,c', 'c', 'a', 'a,b,c'],                 // selected upwards
    ['a(b,c),d', 'a', 'c', 'a'],                  // the children go with their parent
    ['a(b,c),d', 'b', 'd', 'b,c,d'],              // a run starting inside a branch
    ['a(b(c)),d(e)', 'c', 'e', 'c,d'],
    ['a(b(c),x),d', 'c', 'x', 'c,x'],
    ['a(b),c(d)', 'b', 'c', 'b,c'],
  ];
  for (const [src, from, to, want] of cases) {
    const app = page(src, from, to);
    assert.equal(app.selected_rows().map((r) => r.node.text).join(','), want, `${src} ${from}..${to}`);
  }
  // One row alone, or the anchor gone from the rows, is no run.
  const one = page('a,b', 'a', 'a');
  assert.equal(one.selection_range(), null);
  const gone = page('a(b),c', 'b', 'c');
  gone.roots = tree.set_collapsed(gone.roots, gone.key('a'), true);
  gone.refresh();
  assert.equal(gone.selection_range(), null);
});

test('Shift+arrows and Shift+click extend from where the run started', () => {
  const app = page('a,b,c,d', 'b', 'b');
  app.anchor = null;
  let next = extended(app.rows, app.row_list, app.anchor, app.cursor, +1);
  assert.deepEqual([next.anchor, next.cursor], [app.key('b'), app.key('c')]);
  next = extended(app.rows, app.row_list, app.key('b'), app.key('c'), -2);
  assert.deepEqual([next.anchor, next.cursor], [app.key('b'), app.key('a')]);
  next = extended(app.rows, app.row_list, app.key('b'), app.key('d'), +1);
  assert.equal(next.cursor, app.key('d'), 'the last row stays the end');
  next = extended_to(app.row_list, app.key('b'), app.key('c'), app.key('d'));
  assert.deepEqual([next.anchor, next.cursor], [app.key('b'), app.key('d')]);
  next = extended_to(app.row_list, null, app.key('c'), app.key('a'));
  assert.deepEqual([next.anchor, next.cursor], [app.key('c'), app.key('a')]);
});

test('each action takes the whole selection as one step', () => {
  const cases = [
    // [outline, from, to, action, value, want]
    ['a,b,c', 'a', 'b', 'toggle_done', undefined, '+a,+b,c'],
    ['+a,b,c', 'a', 'b', 'toggle_done', undefined, '+a,+b,c'],   // one open: all ticked
    ['+a,+b,c', 'a', 'b', 'toggle_done', undefined, 'a,b,c'],    // all done: all unticked
    ['a(x,y),b', 'a', 'b', 'toggle_done', undefined, '+a(+x,+y),+b'],
    ['a(x,y),b', 'x', 'y', 'toggle_done', undefined, '+a(+x,+y),b'],  // the parent follows
    ['a,b,c', 'b', 'c', 'progress', 40, 'a,b%40,c%40'],
    ['a%20,b%50,c', 'a', 'b', 'progress_up', undefined, 'a%30,b%60,c'],
    ['a%20,b%50,c', 'a', 'b', 'progress_down', undefined, 'a%10,b%40,c'],
    ['a,b,c', 'a', 'c', 'progress_100', undefined, '+a%100,+b%100,+c%100'],
    ['+a(+x),b%30', 'a', 'b', 'reset_branch', undefined, 'a(x),b'],
    ['a(x),b(y),c', 'a', 'c', 'toggle_collapse', undefined, 'a^(x),b^(y),c'],
    ['a^(x),b^(y),c', 'a', 'c', 'toggle_collapse', undefined, 'a(x),b(y),c'],
    ['p,a,b,c', 'a', 'b', 'indent', undefined, 'p(a,b),c'],
    ['a,b,c', 'a', 'b', 'indent', undefined, 'a,b,c'],             // the first cannot: none does
    ['p(x),a(y),b', 'a', 'b', 'indent', undefined, 'p(x,a(y),b)'],
    ['p(a,b,c)', 'a', 'b', 'outdent', undefined, 'p,a,b(c)'],
    ['p(a,b),q', 'a', 'b', 'outdent', undefined, 'p,a,b,q'],
    ['x,a,b,c', 'a', 'b', 'move_up', undefined, 'a,b,x,c'],
    ['a,b,c', 'a', 'b', 'move_up', undefined, 'a,b,c'],            // at the top: the run stays whole
    ['a,b,c,x', 'b', 'c', 'move_down', undefined, 'a,x,b,c'],
    ['a,b,c', 'b', 'c', 'move_down', undefined, 'a,b,c'],
    ['p(a,b),q', 'a', 'b', 'move_up', undefined, 'a,b,p,q'],       // out of the parent together
    ['a(x,y),b,c', 'a', 'b', 'delete', undefined, 'c'],
    ['a(x,y),b,c', 'y', 'b', 'delete', undefined, 'a(x),c'],
  ];
  for (const [src, from, to, action, value, want] of cases) {
    const app = page(src, from, to);
    ON_SELECTION[action](app, value);
    const label = `${action} ${from}..${to} on ${src}`;
    assert.equal(marks(app.roots), want, label);
    assert.ok(app.commits <= 1, `${label}: one step`);
  }
});

test('a selection kept after an edit, and dropped by a delete', () => {
  const app = page('p,a,b,c', 'a', 'b');
  ON_SELECTION.indent(app);
  assert.deepEqual(app.selected_rows().map((r) => r.node.text), ['a', 'b'], 'still selected after indenting');
  ON_SELECTION.toggle_done(app);
  assert.equal(marks(app.roots), '+p(+a,+b),c');
  ON_SELECTION.delete(app);
  assert.equal(app.rows.find((r) => r.key === app.cursor).node.text, 'c', 'the cursor on the row after the run');
  assert.equal(app.selection_range(), null);
});

test('Ctrl+A selects every row shown; a repeating task in it moves on to its next day', () => {
  const app = page('a,b(c),d', 'a', 'a');
  app.anchor = null;
  SELECTION_ACTIONS.select_all(app);
  assert.deepEqual(app.selected_rows().map((r) => r.node.text), ['a', 'b', 'd']);
  app.roots = tree.set_text(app.roots, app.key('d'), 'water due:2026-03-01 rec:1w');
  app.refresh();
  ON_SELECTION.toggle_done(app);
  const [a, b, d] = app.roots;
  assert.deepEqual([a.done, b.done, b.children[0].done, d.done], [true, true, true, false]);
  assert.match(d.text, /^water due:\d{4}-\d\d-\d\d rec:1w$/);
  assert.notEqual(d.text, 'water due:2026-03-01 rec:1w');
});

test('with done tasks shown last, the tasks act in the order of the tree', () => {
  const app = page('+a,b,+c,d', 'b', 'd', { done_last: true });
  assert.deepEqual(app.rows.map((r) => r.node.text), ['b', 'd', 'a', 'c']);
  SELECTION_ACTIONS.select_all(app);
  assert.deepEqual(app.selected_rows().map((r) => r.node.text).sort(), ['a', 'b', 'c', 'd']);
  ON_SELECTION.toggle_done(app);
  assert.equal(marks(app.roots), '+a,+b,+c,+d', 'one open among them: all ticked');
  assert.equal(tree.plain(app.roots).map((t) => t.text).join(','), 'a,b,c,d', 'the tree keeps its order');
});
