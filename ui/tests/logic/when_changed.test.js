import { test } from 'node:test';
import assert from 'node:assert/strict';
import { when_changed } from '../../js/switcher.js';

test('when a checklist last changed, as the switcher says it', () => {
  const now = new Date(2026, 2, 12, 10, 30).getTime();   // 12 Mar 2026, 10:30 local time
  const cases = [
    [now - 20 * 1000, 'just now'],
    [now + 60 * 1000, 'just now'],                       // a clock set a little ahead
    [now - 5 * 60 * 1000, '5 min ago'],
    [now - 59 * 60 * 1000, '59 min ago'],
    [now - 3 * 3600 * 1000, '3 h ago'],
    [new Date(2026, 2, 11, 0, 5).getTime(), 'yesterday'],
    [new Date(2026, 2, 10, 23, 55).getTime(), '10 Mar'],
    [new Date(2026, 0, 1, 9, 0).getTime(), '1 Jan'],
    [new Date(2025, 11, 31, 9, 0).getTime(), '31 Dec 2025'],
  ];
  for (const [ms, want] of cases) assert.equal(when_changed(ms, now), want, new Date(ms).toString());
});
