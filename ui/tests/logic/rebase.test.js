import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as tree from '../../js/tree.js';
import { History } from '../../js/history.js';
import { rebase } from '../../js/rebase.js';
import { random, start_tree, step } from '../support/random_edits.js';

const t = (id, text = id, children = []) => ({ id, text, done: false, progress: 0, created_at: 1,
                                               collapsed: false, children });
const key_of = (roots, id) => tree.find_id(roots, id);
const texts = (roots) => roots.map((n) => (n.children.length ? [n.text, texts(n.children)] : n.text));
const fresh = (roots) => tree.adopt(structuredClone(tree.plain(roots)));

// The page's edits and the other writer's, each made to the tree the save sent.
test('the page\'s later edits land on the merged checklist, the other writer\'s kept; clashes give up', () => {
  const sent = tree.adopt([t('a', 'alpha', [t('a1')]), t('b', 'beta'), t('c', 'gamma')]);
  const cases = [
    {
      name: 'typing in a task the other writer left alone, theirs appended',
      ours: (r) => tree.set_text(r, key_of(r, 'a'), 'alpha typed'),
      theirs: (r) => [...r, t('o', 'theirs')],
      want: [['alpha typed', ['a1']], 'beta', 'gamma', 'theirs'],
    },
    {
      name: 'a new task below the one typed in, theirs inserted at the top',
      ours: (r) => tree.insert(tree.set_text(r, key_of(r, 'b'), 'beta!'), key_of(r, 'b'), 'after', [t('n', 'new')]),
      theirs: (r) => [t('o', 'theirs'), ...r],
      want: ['theirs', ['alpha', ['a1']], 'beta!', 'new', 'gamma'],
    },
    {
      name: 'a task indented and one deleted, theirs a text elsewhere',
      ours: (r) => tree.remove(tree.indent(r, key_of(r, 'b')), key_of(r, 'c')),
      theirs: (r) => tree.set_text(r, key_of(r, 'a1'), 'a1 theirs'),
      want: [['alpha', ['a1 theirs', 'beta']]],
    },
    {
      name: 'both changed the same text',
      ours: (r) => tree.set_text(r, key_of(r, 'b'), 'ours'),
      theirs: (r) => tree.set_text(r, key_of(r, 'b'), 'theirs'),
      want: null,
    },
    {
      name: 'we deleted a task they changed',
      ours: (r) => tree.remove(r, key_of(r, 'c')),
      theirs: (r) => tree.set_text(r, key_of(r, 'c'), 'theirs'),
      want: null,
    },
    {
      name: 'we typed in a task they deleted',
      ours: (r) => tree.set_text(r, key_of(r, 'c'), 'ours'),
      theirs: (r) => tree.remove(r, key_of(r, 'c')),
      want: null,
    },
    {
      name: 'we added below a task they deleted',
      ours: (r) => tree.insert(r, key_of(r, 'c'), 'after', [t('n', 'new')]),
      theirs: (r) => tree.remove(r, key_of(r, 'c')),
      want: null,
    },
  ];
  for (const c of cases) {
    const ours = c.ours(sent);
    const onto = fresh(c.theirs(fresh(sent)));
    const before = JSON.stringify(tree.plain(onto));
    const got = rebase(sent, ours, onto);
    assert.deepEqual(got === null ? null : texts(got), c.want, c.name);
    assert.equal(JSON.stringify(tree.plain(onto)), before, `${c.name}: the merged tree is left as it came`);
  }
});

// With nothing changed on the other side, every run of the page's edits
// replays to exactly the page's tree: no edit is lost or doubled.
test('replayed onto an unchanged copy, any run of edits gives the page\'s tree', () => {
  for (let seed = 1; seed <= 60; seed++) {
    const pick = random(seed);
    const history = new History();
    const sent = start_tree();
    let roots = sent;
    for (let n = 0; n < 1 + pick(8); n++) roots = step(roots, history, pick);
    const got = rebase(sent, roots, fresh(sent));
    assert.notEqual(got, null, `seed ${seed}`);
    assert.deepEqual(tree.plain(got), tree.plain(roots), `seed ${seed}`);
  }
});

// With a task added on the other side, whatever run of edits replays keeps
// every task of both sides, each with its own side's text.
test('replayed onto a checklist with the other writer\'s task, both sides\' tasks are kept', () => {
  const by_id = (roots, out = new Map()) => {
    for (const n of roots) {
      out.set(n.id, n.text);
      by_id(n.children, out);
    }
    return out;
  };
  let replayed = 0;
  for (let seed = 1; seed <= 60; seed++) {
    const pick = random(seed);
    const history = new History();
    const sent = start_tree();
    let roots = sent;
    for (let n = 0; n < 1 + pick(8); n++) roots = step(roots, history, pick);
    const got = rebase(sent, roots, fresh([...sent, t('theirs')]));
    if (got === null) continue;
    replayed++;
    const want = by_id(roots);
    want.set('theirs', 'theirs');
    assert.deepEqual(by_id(got), want, `seed ${seed}`);
  }
  assert.ok(replayed > 30, `${replayed} of 60 runs replayed`);
});
