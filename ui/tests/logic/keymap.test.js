import { test } from 'node:test';
import assert from 'node:assert/strict';
import { KEYMAP, SCOPES, action_for, combo_of, display_combo } from '../../js/keymap.js';
import { ACTIONS } from '../../js/actions.js';

test('key events give the combos the table is written in', () => {
  const cases = [
    [{ key: 'Enter', code: 'Enter' }, 'Enter'],
    [{ key: 'Enter', code: 'Enter', ctrlKey: true }, 'Ctrl+Enter'],
    [{ key: 'ArrowUp', code: 'ArrowUp', ctrlKey: true, shiftKey: true }, 'Ctrl+Shift+ArrowUp'],
    [{ key: ')', code: 'Digit0', altKey: true, shiftKey: true }, 'Alt+Shift+0'],
    [{ key: '¡', code: 'Digit1', altKey: true }, 'Alt+1'],              // Alt changes the character on a Mac
    [{ key: '>', code: 'Period', ctrlKey: true, shiftKey: true }, 'Ctrl+Shift+.'],
    [{ key: 'z', code: 'KeyZ', metaKey: true }, 'Ctrl+Z'],
    [{ key: 'Z', code: 'KeyZ', ctrlKey: true, shiftKey: true }, 'Ctrl+Shift+Z'],
    [{ key: 'y', code: 'KeyZ', ctrlKey: true }, 'Ctrl+Y'],              // a German layout: the letter, not the place
    [{ key: ' ', code: 'Space' }, 'Space'],
    [{ key: 'Tab', code: 'Tab', shiftKey: true }, 'Shift+Tab'],
    [{ key: 'Unidentified', code: 'Tab', shiftKey: true }, 'Shift+Tab'],  // WebKitGTK's ISO_Left_Tab
    [{ key: 'Unidentified', code: 'KeyQ', ctrlKey: true }, 'Ctrl+Q'],
    [{ key: 'ü', code: 'BracketRight', ctrlKey: true }, 'Ctrl+]'],      // zoom in on a German layout
  ];
  for (const [event, want] of cases) assert.equal(combo_of(event), want, JSON.stringify(event));
});

test('the same key does what its place says', () => {
  const cases = [
    ['Enter', 'edit', 'new_below'],
    ['Enter', 'row', 'edit'],
    ['Space', 'row', 'toggle_done'],
    ['Space', 'edit', null],           // typing a space
    ['Tab', 'edit', 'indent'],
    ['Tab', 'row', 'indent'],          // a selected task indents as one being edited
    ['Ctrl+C', 'row', 'copy'],
    ['Ctrl+C', 'edit', 'copy'],        // the task's own, or (text selected) the text's: clipboard.js
    ['Ctrl+X', 'edit', null],
    ['Shift+ArrowDown', 'edit', 'select_down'],
    ['Ctrl+A', 'row', 'select_all'],
    ['Ctrl+A', 'edit', null],
    ['Ctrl+Z', 'edit', 'undo'],
    ['Ctrl+Z', 'field', null],         // the filter's own undo
    ['Ctrl+F', 'field', 'filter'],
    ['Home', 'edit', null],
    ['Alt+7', 'row', 'progress'],
    ['Alt+7', 'other', null],
    ['Enter', 'empty', 'start_list'],  // a list with no task to show
    ['Enter', 'other', null],          // a focused button's own Enter
    ['Ctrl+Z', 'empty', 'undo'],
    ['Space', 'empty', null],
    ['Alt+7', 'empty', null],
    ['Escape', 'edit', 'select'],      // typing: the first Escape only stops it
    ['Escape', 'row', 'back_out'],      // out of a zoom, then out of focus mode
    ['Escape', 'empty', 'back_out'],   // a branch zoomed into with no subtasks
    ['Alt+ArrowLeft', 'edit', 'zoom_out'],
    ['Ctrl+]', 'row', 'zoom_in'],
    ['Ctrl+]', 'empty', null],
  ];
  for (const [combo, where, want] of cases) {
    const got = action_for(combo, where);
    assert.equal(got ? got.action : null, want, `${combo} in ${where}`);
  }
  assert.equal(action_for('Alt+7', 'edit').value, 70);
});

test('every key in the table has an action, and no key means two things in one place', () => {
  for (const entry of KEYMAP) {
    if (!entry.display_only) assert.equal(typeof ACTIONS[entry.action], 'function', entry.action);
  }
  for (const where of ['edit', 'row', 'empty', 'field', 'other']) {
    const seen = new Map();
    const scopes = SCOPES[where];
    for (const entry of KEYMAP) {
      if (entry.display_only || !scopes.includes(entry.scope)) continue;
      for (const combo of entry.keys) {
        const before = seen.get(combo);
        assert.ok(before === undefined || before === entry.action, `${combo} in ${where}: ${before} and ${entry.action}`);
        seen.set(combo, entry.action);
      }
    }
  }
  assert.equal(display_combo('Ctrl+Shift+ArrowDown'), 'Ctrl+Shift+↓');
});
