import { test } from 'node:test';
import assert from 'node:assert/strict';
import { RowOffsets } from '../../js/row_offsets.js';

// Against the plain sum of heights, row by row.
test('row tops and the row at a height agree with the heights summed up', () => {
  const heights = [34, 34, 54, 34, 94, 34, 34, 74, 34, 34, 34];
  const o = new RowOffsets(34);
  o.reset(heights.length);
  assert.equal(o.top(5), 170, 'standard rows');
  heights.forEach((h, i) => o.set_height(i, h));
  let y = 0;
  for (let i = 0; i < heights.length; i++) {
    assert.equal(o.top(i), y, `top of ${i}`);
    assert.equal(o.height(i), heights[i]);
    assert.equal(o.index_at(y), i, `row at its top ${y}`);
    assert.equal(o.index_at(y + heights[i] - 1), i, `row at its bottom ${y}`);
    y += heights[i];
  }
  assert.equal(o.total(), y);
  assert.equal(o.index_at(y + 500), heights.length - 1, 'below the end');
  assert.equal(o.index_at(-5), 0, 'above the top');
  // A row back to the standard height takes its difference away again.
  assert.equal(o.set_height(4, 34), -60);
  assert.equal(o.top(5), 34 + 34 + 54 + 34 + 34);
  assert.equal(o.total(), y - 60);
});
