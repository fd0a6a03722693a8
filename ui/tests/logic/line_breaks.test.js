import { test } from 'node:test';
import assert from 'node:assert/strict';
import { apply_edit, display_text, stored_index } from '../../js/line_breaks.js';

test('an edit in the field changes only what the user changed in the stored text', () => {
  const stored = 'line1\nline2\r\nline3\rline4';
  assert.equal(display_text(stored), 'line1\nline2\nline3\nline4');
  const cases = [
    ['typing at the end', 'line1\nline2\nline3\nline4!', 'line1\nline2\r\nline3\rline4!'],
    ['typing in the second line', 'line1\nline2x\nline3\nline4', 'line1\nline2x\r\nline3\rline4'],
    ['typing after a CR LF', 'line1\nline2\nXline3\nline4', 'line1\nline2\r\nXline3\rline4'],
    ['a new line break', 'line1\nline2\nline3\nli\nne4', 'line1\nline2\r\nline3\rli\nne4'],
    ['joining two lines over a CR LF', 'line1\nline2line3\nline4', 'line1\nline2line3\rline4'],
    ['deleting everything', '', ''],
    ['no change', 'line1\nline2\nline3\nline4', stored],
  ];
  for (const [name, shown, want] of cases) assert.equal(apply_edit(stored, shown), want, name);
  assert.equal(apply_edit('plain', 'plainer'), 'plainer');
  // Typing a letter that repeats the one before the change: the stretch is
  // still found inside the right line.
  assert.equal(apply_edit('a\r\na', 'a\naa'), 'a\r\naa');
});

test('places in the field map to places in the stored text', () => {
  const stored = 'ab\r\ncd\ref';
  const cases = [[0, 0], [2, 2], [3, 4], [5, 6], [6, 7], [8, 9], [99, 9]];
  for (const [at, want] of cases) assert.equal(stored_index(stored, at), want, `at ${at}`);
});
