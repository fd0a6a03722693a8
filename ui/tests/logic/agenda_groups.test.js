import { test } from 'node:test';
import assert from 'node:assert/strict';
import { agenda_groups } from '../../js/agenda_groups.js';

test('the agenda groups dated tasks by day and leaves out those not started', () => {
  const today = '2026-12-18';  // a Friday
  const dated = [
    ['a', '2026-11-30'], ['b', '2026-12-17'], ['c', '2026-12-18'], ['d', '2026-12-18T09:30'],
    ['e', '2026-12-19'], ['f', '2026-12-20'], ['g', '2026-12-24'], ['h', '2026-12-25'],
    ['later start t:2026-12-19', '2026-12-18'], ['started t:2026-12-18', '2026-12-20'],
  ].map(([text, due]) => ({ text, due }));
  const got = agenda_groups(dated, today).map((g) => `${g.name}: ${g.tasks.map((t) => t.text).join(', ')}`);
  assert.deepEqual(got, [
    'Overdue: a, b', 'Today: c, d', 'Tomorrow: e', 'This week: f, g, started t:2026-12-18', 'Later: h',
  ]);
  assert.deepEqual(agenda_groups([], today), []);
});
