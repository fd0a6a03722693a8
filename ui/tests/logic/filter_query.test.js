import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { filter_matches, find_marks, parse_filter } from '../../js/filter_query.js';
import { fold_loose } from '../../js/fuzzy.js';
import { filter_needle, flatten } from '../../js/tree.js';

// The cases the program's search across checklists is checked with too.
const cases = JSON.parse(fs.readFileSync(new URL('../data/filter_query.json', import.meta.url), 'utf8'));

test('queries match as the shared cases say', () => {
  assert.ok(cases.match.length > 0);
  for (const c of cases.match) {
    const got = filter_matches(parse_filter(c.query), c.text, fold_loose(c.text), c.done === true, cases.today);
    assert.equal(got, c.matches, `${JSON.stringify(c.query)} on ${JSON.stringify(c.text)}`);
  }
});

test('the list filter keeps matching tasks with their ancestors, tags nested included', () => {
  const task = (key, text, children = [], done = false) => ({ key, text, done, progress: 0, collapsed: true, children });
  const roots = [
    task('a', 'Trip', [task('b', 'Ferry #travel/boat'), task('c', 'Hotel #travel')]),
    task('d', 'Work #work'),
    task('e', 'Old bill due:2026-12-01', [], true),
    task('f', 'New bill due:2026-12-01'),
  ];
  const keys = (filter) => flatten(roots, { filter }).rows.map((r) => r.node.text);
  assert.deepEqual(keys('#travel'), ['Trip', 'Ferry #travel/boat', 'Hotel #travel']);
  assert.deepEqual(keys('#travel -boat'), ['Trip', 'Hotel #travel']);
  assert.deepEqual(keys('due:overdue'), ['New bill due:2026-12-01']);
  assert.equal(filter_needle('  '), null);
});

test('only the words and phrases asked for are marked', () => {
  const marks = (text, filter) => find_marks(text, filter).map(([a, b]) => text.slice(a, b));
  assert.deepEqual(marks('Book the Belém ferry #travel', 'belem -book #travel "the bel"'), ['the Belém']);
  assert.deepEqual(marks('Book the ferry', 'ferry book'), ['Book', 'ferry']);
  assert.deepEqual(marks('Book the ferry', '#ferry due:today'), []);
});
