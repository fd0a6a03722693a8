import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as tree from '../../js/tree.js';
import { outline_of, tasks_from_outline } from '../support/outline.js';

// A tree from an outline ("a(b,c(d)),e"); ids equal texts.
function outline(src) {
  return tree.adopt(tasks_from_outline(src));
}

function shape(roots) {
  return outline_of(roots, []);
}

function key_of(roots, text) {
  const find = (list) => {
    for (const n of list) {
      if (n.text === text) return n[tree.KEY];
      const k = find(n.children);
      if (k !== null) return k;
    }
    return null;
  };
  return find(roots);
}

function row_above(roots, key) {
  const rows = tree.flatten(roots).rows;
  return rows[rows.findIndex((r) => r.key === key) - 1].key;
}

test('structure edits', () => {
  const cases = [
    // [start, op, task, want]
    ['a,b,c', 'indent', 'b', 'a(b),c'],
    ['a,b,c', 'indent', 'a', 'a,b,c'],
    ['a(x),b', 'indent', 'b', 'a(x,b)'],
    ['a(b,c,d)', 'outdent', 'c', 'a(b),c(d)'],
    ['a(b(c))', 'outdent', 'c', 'a(b,c)'],
    ['a,b', 'outdent', 'a', 'a,b'],
    ['a,b,c', 'up', 'b', 'b,a,c'],
    ['a,b,c', 'up', 'a', 'a,b,c'],
    ['a,b,c', 'down', 'c', 'a,b,c'],
    ['a(b,c),d', 'down', 'b', 'a(c,b),d'],
    // At the edge of its siblings a task leaves its parent, keeping its subtree.
    ['a(b(x),c),d', 'up', 'b', 'b(x),a(c),d'],
    ['a(b,c(x)),d', 'down', 'c', 'a(b),c(x),d'],
    ['a(b(c,d))', 'up', 'c', 'a(c,b(d))'],
    ['a(b(c,d)),e', 'down', 'd', 'a(b(c),d),e'],
    ['z,a(b)', 'up', 'b', 'z,b,a'],
    ['a(b)', 'down', 'b', 'a,b'],
    // Joining a task into the row above: the lower one's subtasks follow.
    ['a,b,c', 'join', 'b', 'ab,c'],
    ['a(b)', 'join', 'b', 'ab'],
    ['a(b(c),d)', 'join', 'b', 'ab(c,d)'],
    ['a(x),b(y),c', 'join', 'b', 'a(xb(y)),c'],
    ['a,b(c)', 'join', 'b', 'ab(c)'],
    ['a(b(c)),d', 'remove', 'b', 'a,d'],
    ['a,b', 'remove', 'zz', 'a,b'],
  ];
  for (const [start, op, task, want] of cases) {
    const roots = outline(start);
    const key = key_of(roots, task);
    const fn = { indent: tree.indent, outdent: tree.outdent, remove: tree.remove,
                 up: (r, k) => tree.move(r, k, -1), down: (r, k) => tree.move(r, k, 1),
                 join: (r, k) => tree.join(r, row_above(r, k), k) }[op];
    assert.equal(shape(fn(roots, key)), want, `${op} ${task} in ${start}`);
  }
});

test('a move across parents keeps ids, creation times and folding, and shares the rest', () => {
  let roots = outline('a(b(x)),c');
  const b = key_of(roots, 'b');
  roots = tree.set_all_collapsed(roots, true);
  const ids = (list) => list.flatMap((n) => [`${n.id}@${n.created_at}`, ...ids(n.children)]).sort();
  for (const [delta, want] of [[-1, 'b(x),a,c'], [1, 'a,b(x),c']]) {
    const moved = tree.move(roots, b, delta);
    assert.equal(shape(moved), want);
    assert.deepEqual(ids(moved), ids(roots));
    const a = moved.find((n) => n.text === 'a');
    assert.equal(a.collapsed, false, 'a parent left without children is not collapsed');
    assert.equal(moved.find((n) => n.text === 'b').collapsed, true, 'the moved task keeps its own folding');
    assert.equal(moved[2], roots[1], 'untouched branches are shared');
  }
  const up = tree.move(roots, b, -1);
  assert.equal(tree.move(up, b, -1), up, 'a top-level task at the very top stays');
  assert.equal(shape(roots), 'a(b(x)),c', 'the old tree is left as it was');
});

test('edits leave the old tree and untouched branches as they were', () => {
  const roots = outline('a(b),c(d)');
  const before = JSON.stringify(tree.plain(roots));
  const next = tree.set_text(roots, key_of(roots, 'b'), 'B');
  assert.equal(JSON.stringify(tree.plain(roots)), before);
  assert.equal(next[1], roots[1], 'the other branch is shared');
  assert.equal(next[0].children[0].text, 'B');
  assert.equal(next[0].children[0].id, 'b', 'id kept');
});

test('collapsed is never left on a task without children', () => {
  let roots = outline('a(b)');
  roots = tree.set_collapsed(roots, key_of(roots, 'a'), true);
  assert.equal(roots[0].collapsed, true);
  assert.equal(tree.remove(roots, key_of(roots, 'b'))[0].collapsed, false);
  const leaf = outline('a');
  assert.equal(tree.set_collapsed(leaf, key_of(leaf, 'a'), true)[0].collapsed, false);
  // Indenting under a collapsed task opens it, so the moved task stays in view.
  const r2 = tree.set_all_collapsed(outline('a(x),b'), true);
  assert.equal(r2[0].collapsed, true);
  assert.equal(tree.indent(r2, key_of(r2, 'b'))[0].collapsed, false);
});

test('move_to places before, after and inside, never into its own subtree', () => {
  const cases = [
    ['a,b,c', 'c', 'a', 'before', 'c,a,b'],
    ['a,b,c', 'a', 'c', 'after', 'b,c,a'],
    ['a,b(x),c', 'a', 'b', 'last', 'b(x,a),c'],
    ['a(b(c))', 'a', 'c', 'after', 'a(b(c))'],
    ['a,b', 'a', 'a', 'after', 'a,b'],
  ];
  for (const [start, task, target, where, want] of cases) {
    const roots = outline(start);
    assert.equal(shape(tree.move_to(roots, key_of(roots, task), key_of(roots, target), where)), want,
                 `${task} ${where} ${target} in ${start}`);
  }
});

test('flatten: collapse, hide done with its count, filter keeps ancestors', () => {
  let roots = outline('a(b(c),d),e,f(g)');
  roots = tree.set_collapsed(roots, key_of(roots, 'f'), true);
  const texts = (r) => r.rows.map((x) => x.node.text + x.depth).join(' ');
  assert.equal(texts(tree.flatten(roots)), 'a1 b2 c3 d2 e1 f1');

  let done = tree.toggle_done(roots, key_of(roots, 'b'));
  done = tree.toggle_done(done, key_of(done, 'e'));
  const hidden = tree.flatten(done, { hide_done: true });
  assert.equal(texts(hidden), 'a1 d2 f1');
  assert.deepEqual([hidden.counts.hidden_done, hidden.counts.hidden_open], [3, 0], 'b with c, ticked with it, and e');

  // A match inside a collapsed branch shows, with its ancestors.
  assert.equal(texts(tree.flatten(roots, { filter: 'G' })), 'f1 g2');
  assert.equal(texts(tree.flatten(roots, { filter: 'c' })), 'a1 b2 c3');
  assert.equal(texts(tree.flatten(roots, { filter: 'zz', keep: key_of(roots, 'd') })), 'a1 d2');
});

// A tree from an outline with marks ("+p(a%40,+b)": p and b done, a at 40%).
function marked(src) {
  const mark = (t) => {
    const m = /^(\+?)(.*?)(?:%(\d+))?$/.exec(t.text);
    return { ...t, id: m[2], text: m[2], done: m[1] === '+', progress: Number(m[3] || 0), children: t.children.map(mark) };
  };
  return tree.adopt(tasks_from_outline(src).map(mark));
}

const marks = (roots) => outline_of(roots, ['done', 'progress']);

test('a file that breaks the completion rule is shown and counted by it', () => {
  const cases = [
    // [stored, is_done and completion of the first task, totals: done, total, percent, hidden_done]
    ['+p(a,b)', [false, 0], [0, 3, 0, 0]],          // a done parent over open subtasks is open
    ['p(+a,+b)', [true, 100], [3, 3, 100, 3]],     // an open parent over done ones is done
    ['a%100', [true, 100], [1, 1, 100, 1]],        // a leaf at 100% is done
    ['+a%40', [true, 100], [1, 1, 100, 1]],        // a done leaf reads 100%
    ['p%90(a,+b)', [false, 50], [1, 3, 50, 1]],    // the parent's own 90% counts for nothing
    ['g(p(a(+b)),c%20)', [false, 80], [3, 5, 80, 3]],
  ];
  for (const [src, [done, pct], [d, total, overall, hidden]] of cases) {
    const roots = marked(src);
    assert.deepEqual([tree.is_done(roots[0]), tree.completion(roots[0])], [done, pct], src);
    const c = tree.totals(roots);
    assert.deepEqual([c.done, c.total, tree.percent_done(c), c.hidden_done, c.hidden_open], [d, total, overall, hidden, 0], src);
    assert.equal(marks(roots), src, 'shown by the rule, not rewritten');
  }
  const hidden = tree.flatten(marked('+p(a,b),q(+c),x'), { hide_done: true });
  assert.deepEqual(hidden.rows.map((r) => r.node.text), ['p', 'a', 'b', 'x']);
});

test('every edit of ticks and progress keeps the completion rule on what it touches', () => {
  const tick = (k) => (r) => tree.toggle_done(r, key_of(r, k));
  const progress = (k, p) => (r) => tree.set_progress(r, key_of(r, k), p);
  const cases = [
    ['p(a,b),q', tick('p'), '+p(+a,+b),q'],                // ticking ticks the branch
    ['+p(+a,+b%40),q', tick('p'), 'p(a,b%40),q'],          // unticking unticks it
    ['p(a,+b)', tick('a'), '+p(+a,+b)'],                   // the last open subtask ticks its parent
    ['g(p(a))', tick('a'), '+g(+p(+a))'],
    ['+g(+p(+a,+b)),+x', tick('a'), 'g(p(a,+b)),+x'],     // unticking unticks the ancestors
    ['+a%100', tick('a'), 'a'],                            // unticked, a task at 100% starts over
    ['p(+a,b)', tick('p'), '+p(+a,+b)'],
    ['a%40', progress('a', 100), '+a%100'],                // 100% ticks
    ['+a', progress('a', 50), 'a%50'],                     // less unticks
    ['+p(+a,+b)', progress('b', 90), 'p(+a,b%90)'],
    ['p(a,b)', progress('p', 100), '+p(+a,+b)'],           // on a parent: its branch
    ['+p(+a,+b)', progress('p', 50), 'p(a,b)'],
    ['p(a,b)', progress('p', 50), 'p(a,b)'],
    ['+p(a,b)', progress('p', 100), '+p(+a,+b)'],           // a file that broke the rule
    ['+p(+a),x', (r) => tree.insert(r, key_of(r, 'a'), 'after', [tree.new_task('n')]), 'p(+a,n),x'],
    ['+p(+a),x', (r) => tree.insert(r, key_of(r, 'p'), 'last', [tree.new_task('n')]), 'p(+a,n),x'],
    ['p(+a,b)', (r) => tree.remove(r, key_of(r, 'b')), '+p(+a)'],
    ['p(+a,b)', (r) => tree.outdent(r, key_of(r, 'b')), '+p(+a),b'],
    ['+a,b', (r) => tree.indent(r, key_of(r, 'b')), 'a(b)'],
    ['+p(+a%30,+b),c%40', (r) => tree.reset_done(r, null), 'p(a,b),c'],   // reset clears ticks and progress
    ['+g(+p(+a,+b)),x%20', (r) => tree.reset_done(r, key_of(r, 'p')), 'g(p(a,b)),x%20'],
  ];
  for (const [src, edit, want] of cases) assert.equal(marks(edit(marked(src))), want, `${src} → ${want}`);

  const roots = marked('p(a,+b(+c)),q');
  const done_c = roots[0].children[1].children[0];
  const ticked = tree.toggle_done(roots, key_of(roots, 'p'));
  assert.equal(ticked[0].children[1].children[0], done_c, 'a task already done is shared, not copied');
  assert.equal(ticked[1], roots[1]);
  const fresh = marked('a(b),c');
  assert.equal(tree.reset_done(fresh, null), fresh, 'nothing to reset gives the same tree');
});

test('percent done is whole, and 100 only when everything is complete', () => {
  const cases = [
    [{ total: 0, progress: 0 }, 0],
    [{ total: 4, progress: 100 }, 25],
    [{ total: 3, progress: 299 }, 99],   // 99.7 would round up to a false 100
    [{ total: 3, progress: 300 }, 100],
    [{ total: 3, progress: 1 }, 0],
  ];
  for (const [counts, want] of cases) assert.equal(tree.percent_done(counts), want, JSON.stringify(counts));
});

test('zoomed into a branch: its subtasks alone, its counts, edits kept inside', () => {
  let roots = outline('a(b(c),d),e');
  roots = tree.toggle_done(roots, key_of(roots, 'c'));
  const b = key_of(roots, 'b');
  const a = key_of(roots, 'a');
  const zoomed = tree.flatten(roots, { within: a });
  assert.deepEqual(zoomed.rows.map((r) => `${r.node.text}${r.depth}`), ['b1', 'c2', 'd1']);
  assert.deepEqual(zoomed.rows.map((r, i) => tree.node_at(roots, tree.row_path(zoomed, i)).text), ['b', 'c', 'd'], 'paths run from the top');
  assert.deepEqual(zoomed.counts, { done: 2, total: 3, progress: 200, hidden_done: 2, hidden_open: 0 }, 'c ticks b, its only subtask');
  assert.deepEqual(tree.flatten(roots, { within: a, filter: 'd' }).rows.map((r) => r.node.text), ['d']);
  assert.deepEqual(tree.flatten(roots, { within: b }).rows.map((r) => r.node.text), ['c']);

  assert.equal(tree.is_within(roots, a, key_of(roots, 'c')), true);
  assert.equal(tree.is_within(roots, a, a), false, 'a task is not below itself');
  assert.equal(tree.is_within(roots, b, key_of(roots, 'd')), false);

  const folded = tree.set_all_collapsed(roots, true, a);
  assert.equal(folded[0].collapsed, false, 'the task zoomed into keeps its folding');
  assert.equal(folded[0].children[0].collapsed, true);
  assert.equal(folded[1], roots[1]);
});

test('adopt copies what it gets and fills what is missing', () => {
  const got = tree.adopt([{ id: 'x', text: 'T', done: true, progress: 7, created_at: 5, collapsed: true, children: [] },
                          { text: 3 }, null]);
  assert.deepEqual(tree.plain(got), [
    { id: 'x', text: 'T', done: true, progress: 7, created_at: 5, collapsed: false, children: [] },
    { id: '', text: '', done: false, progress: 0, created_at: 0, collapsed: false, children: [] },
  ]);
  assert.equal(JSON.stringify(got).includes('tickwell'), false, 'the page key does not serialise');

  // Sound records and their lists are kept as they came; one out of shape
  // deep down is copied, and so is each list and record on its way up.
  const t = (text, children = []) => ({ id: text, text, done: false, progress: 0, created_at: 1, collapsed: false, children });
  const sound = [t('a', [t('b')]), t('c')];
  const kept = tree.adopt(sound);
  assert.equal(kept, sound);
  assert.equal(kept[0].children, sound[0].children);
  const bad = [t('a', [t('b', [{ ...t('x'), progress: -1 }]), t('d')]), t('c')];
  const fixed = tree.adopt(bad);
  assert.deepEqual(tree.plain(fixed), tree.plain([t('a', [t('b', [t('x')]), t('d')]), t('c')]));
  assert.notEqual(fixed, bad);
  assert.notEqual(fixed[0], bad[0]);
  assert.equal(bad[0].children[0].children[0].progress, -1, 'what came is left as it was');
  assert.equal(fixed[0].children[1], bad[0].children[1]);
  assert.equal(fixed[1], bad[1]);
});

test('new tasks get fresh ids and the time now', () => {
  const ids = new Set();
  for (let i = 0; i < 2000; i++) ids.add(tree.new_task().id);
  assert.equal(ids.size, 2000);
  for (const id of ids) assert.match(id, /^[a-z0-9]{12}$/);
  assert.equal(tree.new_task('x', 1234).created_at, 1234);
});

test('a path hint is taken only when it leads to the task', () => {
  const roots = outline('a(b,c(d)),e');
  const d = key_of(roots, 'd');
  const hints = [
    // [hint, want]
    [null, [0, 1, 0]],
    [[0, 1, 0], [0, 1, 0]],
    [[0, 1], [0, 1, 0]],      // its parent
    [[1], [0, 1, 0]],         // another task
    [[5, 2], [0, 1, 0]],      // nowhere
  ];
  for (const [hint, want] of hints) {
    const hinted = tree.with_hint(() => hint);
    assert.deepEqual(hinted.locate(roots, d), want, JSON.stringify(hint));
    assert.equal(hinted.is_within(roots, key_of(roots, 'a'), d), true, JSON.stringify(hint));
    assert.equal(hinted.is_within(roots, key_of(roots, 'e'), d), false, JSON.stringify(hint));
  }
});
