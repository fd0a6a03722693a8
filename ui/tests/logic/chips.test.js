import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chip_parts, repeat_label } from '../../js/chips.js';

const TODAY = '2026-12-18'; // a Friday

test('tokens become chips and leave the words', () => {
  const cases = [
    ['Book the ferry due:2026-12-19', 'Book the ferry', [['due', 'Tomorrow', 'later']]],
    ['Call due:2026-12-18T09:30 about it', 'Call about it', [['due', 'Today 09:30', 'today']]],
    ['Pay due:2026-12-17', 'Pay', [['due', 'Yesterday', 'overdue']]],
    ['Visit due:2026-12-25 t:2026-12-21', 'Visit', [['due', 'Fri 25 Dec', 'later'], ['start', 'From Mon 21 Dec']]],
    ['Rent due:2027-01-01 rec:+1m', 'Rent', [['due', 'Fri 1 Jan 2027', 'later'], ['repeat', 'Every month']]],
    ['(A) Trip #travel/2027, with @phone.', 'Trip, with.', [['priority', 'A'], ['tag', '#travel/2027'], ['context', '@phone']]],
    ['Line one #home\nLine two', 'Line one\nLine two', [['tag', '#home']]],
  ];
  for (const [text, words, chips] of cases) {
    const parts = chip_parts(text, TODAY);
    assert.equal(parts.words, words, text);
    assert.deepEqual(parts.chips.map((c) => [c.kind, c.label, ...(c.state ? [c.state] : [])]), chips, text);
  }
});

test('invalid and repeated tokens stay in the words; texts without tokens give none', () => {
  assert.equal(chip_parts('Plain words', TODAY), null);
  assert.equal(chip_parts('Time 10:30 and a#b and due:2026-02-30', TODAY), null);
  const parts = chip_parts('Only the first due:2026-12-18 due:2026-12-19', TODAY);
  assert.equal(parts.words, 'Only the first due:2026-12-19');
  assert.equal(parts.chips.length, 1);
});

test('a done task is not overdue, and tag chips filter by their tag', () => {
  assert.equal(chip_parts('Pay due:2026-12-01', TODAY, true).chips[0].state, 'later');
  const [tag, context] = chip_parts('x #Work/Q3 @home', TODAY).chips;
  assert.equal(tag.filter, '#Work/Q3');
  assert.equal(context.filter, '@home');
});

test('repeats read as words', () => {
  assert.equal(repeat_label({ count: 1, unit: 'w' }), 'Every week');
  assert.equal(repeat_label({ count: 2, unit: 'd' }), 'Every 2 days');
  assert.equal(repeat_label({ count: 1, unit: 'b' }), 'Every working day');
});
