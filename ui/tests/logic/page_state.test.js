import { test } from 'node:test';
import assert from 'node:assert/strict';
import { changed, page_state } from '../../js/page_state.js';

test('the page state changes only as a new value, and only in the fields it has', () => {
  const start = page_state({ hide_done: true });
  assert.equal(start.hide_done, true);
  assert.equal(changed(start, { cursor: null, filter: '' }), start, 'no change gives the same value');
  const next = changed(start, { cursor: 'k1', mode: 'row' });
  assert.notEqual(next, start);
  assert.deepEqual([start.cursor, start.mode, next.cursor, next.mode, next.hide_done], [null, 'edit', 'k1', 'row', true]);
  assert.throws(() => { next.cursor = 'k2'; }, TypeError);
  assert.throws(() => changed(next, { cusor: 'k2' }), /no field cusor/);
});
