import { test } from 'node:test';
import assert from 'node:assert/strict';
import { filed_name, name_change_note } from '../../js/name_form.js';

test('a name that changed on its way to a file says what changed and why', () => {
  const cases = [
    // [asked, the name the program gave, what the page says]
    ['Work: Q3/Q4 plans?', 'Work Q3 Q4 plans', 'Saved as “Work Q3 Q4 plans”: “:”, “/” and “?” cannot be in file names'],
    ['Groceries', 'Groceries 1', '“Groceries” exists: named “Groceries 1”'],
    ['a/b', 'a b 2', 'Saved as “a b 2”: “/” cannot be in file names; “a b” exists'],
    ['Notes.', 'Notes', 'Saved as “Notes”: a file name cannot end with “.”'],
    ['Groceries', 'Groceries', ''],
    ['  Weekly   shop ', 'Weekly shop', ''],       // white space alone is not worth a word
    ['Trip 2', 'Trip 2', ''],
    ['Trip', 'Trip 2 1', 'Saved as “Trip 2 1”'],     // not a numbered "Trip": said plainly
  ];
  for (const [asked, got, want] of cases) assert.equal(name_change_note(asked, got), want, asked);
  assert.equal(filed_name('Work: Q3/Q4 plans?'), 'Work Q3 Q4 plans');
  assert.equal(filed_name(' ?. '), 'Checklist');
});
