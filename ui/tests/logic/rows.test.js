import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as tree from '../../js/tree.js';
import { KEY } from '../../js/tree.js';
import { History } from '../../js/history.js';
import { RowList } from '../../js/rows.js';
import { random, start_tree, step } from '../support/random_edits.js';

// What a row list shows, in terms that do not depend on how it was made.
function shown(list, roots) {
  return {
    rows: list.rows.map((r, i) => ({
      node: r.node, key: r.key, depth: r.depth, parent_key: r.parent_key, up: r.up ? r.up.key : null,
      ...list.place(r), path: list.path(i), at_path: tree.node_at(roots, list.path(i)),
    })),
    counts: list.counts,
    index: list.rows.map((r) => list.get(r.key)),
    indexed: list.by_key.size,
  };
}

function fresh(roots, options) {
  const list = new RowList();
  list.update(roots, options);
  return list;
}

test('rows kept in step with each edit are the rows made afresh', () => {
  const zoom_into = (roots) => roots[0][KEY];
  for (let seed = 1; seed <= 30; seed++) {
    for (const kind of ['plain', 'hide_done', 'zoomed']) {
      const pick = random(seed);
      const history = new History();
      let roots = start_tree();
      const options = { hide_done: kind === 'hide_done', within: kind === 'zoomed' ? zoom_into(roots) : null };
      const list = fresh(roots, options);
      for (let n = 0; n < 60; n++) {
        roots = step(roots, history, pick);
        // Now and then the filter comes and goes, which makes every row again.
        const filter = pick(10) === 0 ? 'n' : '';
        list.update(roots, { ...options, filter });
        const want = fresh(roots, { ...options, filter });
        assert.deepEqual(shown(list, roots), shown(want, roots), `${kind} seed ${seed} step ${n}`);
      }
    }
  }
});

test('an edit keeps the rows of the tasks it did not touch', () => {
  const roots = start_tree();
  const list = fresh(roots, {});
  const [a, a1, a2, a21, b, c, c1, d] = list.rows;
  const version = list.version;
  list.update(roots, {});
  assert.equal(list.version, version, 'the same tree: no row came or went');
  const added = tree.insert(roots, b.key, 'after', [tree.new_task('new', 2)]);
  list.update(added, {});
  assert.ok(list.version > version, 'a row came');
  assert.deepEqual(list.rows.map((r) => r.node.text), ['a', 'a1', 'a2', 'a21', 'b', 'new', 'c', 'c1', 'd']);
  for (const r of [a, a1, a2, a21, b, c, c1, d]) assert.ok(list.rows.includes(r));
  assert.deepEqual(list.place(c), { pos: 4, size: 5 });

  const folded = tree.set_collapsed(added, a.key, true);
  list.update(folded, {});
  assert.deepEqual(list.rows.map((r) => r.node.text), ['a', 'b', 'new', 'c', 'c1', 'd']);
  assert.equal(list.rows[0], a, 'the folded task keeps its row, with its new record');
  assert.equal(a.node, folded[0]);
  assert.equal(list.get(a21.key), undefined);
  assert.equal(list.has(a21.key), false);
});
