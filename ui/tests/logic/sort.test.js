// Sorting a branch or the whole list.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as tree from '../../js/tree.js';
import { sort_branch, sort_list } from '../../js/sort.js';
import { outline_of, tasks_from_marked_outline } from '../support/outline.js';

const marks = (roots) => outline_of(roots);
const of = (src) => tree.adopt(tasks_from_marked_outline(src));

test('the orders, stable, at every level', () => {
  const cases = [
    // [outline, order, want]
    ['b,a,C', 'az', 'a,b,C'],
    ['éclair,Eclair,eagle,ezra', 'az', 'eagle,éclair,Eclair,ezra'],     // accents and case count for nothing
    ['item 10,item 9,Item 1', 'az', 'Item 1,item 9,item 10'],           // numbers by value
    ['z(y,x),a', 'az', 'a,z(x,y)'],                                     // below too
    ['+a,b,+c,d', 'open_first', 'b,d,+a,+c'],
    ['p(+x,y),+q(+z)', 'open_first', 'p(y,+x),+q(+z)'],
    ['a due:2026-05-01,b,c due:2026-01-09,d due:2026-01-09T08:00', 'due',
     'd due:2026-01-09T08:00,c due:2026-01-09,a due:2026-05-01,b'],
  ];
  for (const [src, order, want] of cases) {
    assert.equal(marks(sort_list(of(src), order)), want, `${order}: ${src}`);
  }
  // Priorities (their brackets are the outline's own): (A) first.
  const texts = ['x', '(B) y', '(A) z', '(B) w', 'a (A) not at the start'];
  const list = tree.adopt(texts.map((text) => ({ id: text, text, done: false, progress: 0, created_at: 1, collapsed: false, children: [] })));
  assert.deepEqual(sort_list(list, 'priority').map((t) => t.text), ['(A) z', '(B) y', '(B) w', 'x', 'a (A) not at the start']);
});

test('a branch sorts below itself alone; a sorted list is no change', () => {
  const roots = of('b(d,c),a(f,e)');
  const key = roots[0][tree.KEY];
  const sorted = sort_branch(roots, key, 'az');
  assert.equal(marks(sorted), 'b(c,d),a(f,e)');
  assert.equal(sorted[1], roots[1], 'the rest of the tree is shared');
  assert.equal(sort_branch(sorted, key, 'az'), sorted);
  assert.equal(sort_list(sorted, 'open_first'), sorted);
  assert.equal(marks(sort_branch(roots, null, 'az')), 'a(e,f),b(c,d)');
  assert.throws(() => sort_list(roots, 'size'), /No sort order size/);
});

test('sorting keeps every field of every task', () => {
  const roots = of('+b%100,a%40^(x,y)');
  const sorted = sort_list(roots, 'az');
  const [b, a] = tree.plain(roots);
  assert.deepEqual(tree.plain(sorted), [a, b]);
  assert.deepEqual([a.done, a.progress, a.collapsed, b.done, b.progress], [false, 40, true, true, 100]);
});
