// No keyboard dead ends: from every state of the page Escape leads back to
// the list with a task selected, and the arrows then move the selection.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { page_session } from '../support/session.mjs';
import { T } from '../support/page_helpers.mjs';

const { open, clean } = page_session();

const TASKS = [T('a', 'alpha', {}, [T('a1', 'apples'), T('a2', 'apricots')]), T('b', 'beta'), T('g', 'gamma')];

// Where the keys land: the selected task's text, and whether the focus is
// in the list (on its row or in its text) rather than elsewhere.
const where = (page) => page.evaluate(() => {
  const a = document.activeElement;
  const row = a && a.closest ? a.closest('#list .row') : null;
  return {
    cursor: document.querySelector('#list .row.cursor:not([hidden]) .text')?.value ?? null,
    in_list: row !== null && row.classList.contains('cursor'),
  };
});

async function press_all(page, steps) {
  for (const step of steps) {
    if (step.startsWith('type:')) await page.keyboard.type(step.slice(5));
    else if (step.startsWith('wait:')) await page.waitForSelector(step.slice(5));
    else await page.keyboard.press(step);
  }
}

// Presses `steps`, then Escape until the list has the keys (at most
// `escapes` times), and checks that a task is selected there and that
// the arrows move from it.
async function back_to_list(page, name, steps, escapes = 1) {
  await press_all(page, steps);
  for (let i = 0; i < escapes; i++) await page.keyboard.press('Escape');
  const at = await where(page);
  assert.ok(at.cursor !== null && at.in_list, `${name}: a task is selected and takes the keys (${JSON.stringify(at)})`);
  // Down, or Up from the last row, moves; the other arrow comes back.
  let [there, back] = ['ArrowDown', 'ArrowUp'];
  await page.keyboard.press(there);
  let moved = await where(page);
  if (moved.cursor === at.cursor) {
    [there, back] = [back, there];
    await page.keyboard.press(there);
    moved = await where(page);
  }
  assert.ok(moved.in_list && moved.cursor !== null && moved.cursor !== at.cursor, `${name}: ${there} moves (${moved.cursor})`);
  await page.keyboard.press(back);
  assert.equal((await where(page)).cursor, at.cursor, `${name}: ${back} moves back`);
}

test('Escape leads back to the list from every state of the page, and the arrows move', async () => {
  const o = await open({ state: { tasks: TASKS } });
  const { page } = o;
  const cases = [
    // [the state, the keys that reach it, Escapes to press]
    ['typing in a task', [], 1],
    ['the filter without a match', ['Control+f', 'type:zzq'], 1],
    ['the filter typed over, still without a match', ['Control+f', 'type:zzq', 'Control+a', 'type:sun'], 1],
    ['the filter with matches', ['Control+f', 'type:ta'], 1],
    ['the filter emptied', ['Control+f', 'type:ga', 'Backspace', 'Backspace'], 1],
    ['the switcher', ['Control+o', 'wait:#switcher .picker-option'], 1],
    ['the search across checklists', ['Control+Shift+F'], 1],
    ['the history', ['Control+Shift+H'], 1],
    ['the task menu', ['Shift+F10', 'wait:#menu .menu-item'], 1],
    ['the task menu, its entries walked', ['Shift+F10', 'wait:#menu .menu-item', 'ArrowDown', 'ArrowDown'], 1],
    ['the name box, renaming', ['F2'], 1],
    ['the name box, a new checklist', ['Control+n'], 1],
    ['focus mode', ['Control+Shift+M'], 1],
    ['the shortcuts panel', ['Control+/'], 1],
    ['a zoom', ['Home', 'Alt+ArrowRight'], 1],
    ['a zoom, typing in it', ['Home', 'Alt+ArrowRight', 'Enter'], 1],
  ];
  for (const [name, steps, escapes] of cases) await back_to_list(page, name, steps, escapes);
  await clean(o);
});

test('Escape leads back to the list from an alert and in a read-only checklist', async () => {
  const failing = await open({ state: { tasks: TASKS }, fail_saves: 'the disk is full' });
  await back_to_list(failing.page, 'an alert', ['type:x', 'wait:#alert:not([hidden])']);
  const page = failing.page;
  assert.equal(await page.isHidden('#alert'), true, 'Escape dismissed the alert');
  await page.keyboard.type('y');
  await page.waitForFunction(() => /^Not saved: the disk is full/.test(document.getElementById('save-state').textContent));
  assert.equal(await page.isHidden('#alert'), true, 'the same failure dismissed stays dismissed');
  await page.evaluate(() => { window.__fake.fail_saves = 'the disk went away'; });
  await page.keyboard.type('z');
  await page.waitForSelector('#alert:not([hidden])');
  await page.click('#alert-close');
  assert.equal(await page.isHidden('#alert'), true, 'its button dismissed it');
  assert.match(await page.textContent('#save-state'), /^Not saved: the disk went away/, 'the status bar says the truth');
  assert.equal((await where(page)).in_list, true, 'the keys are back in the list');
  await failing.context.close();

  const read_only = await open({ state: { tasks: TASKS },
                                 document_status: { readOnly: true, message: 'This file is read-only.' } });
  await back_to_list(read_only.page, 'a read-only checklist', ['type:x']);
  assert.equal(await read_only.page.isHidden('#document-bar'), true, 'Escape dismissed its note');
  assert.equal(await read_only.page.textContent('#save-state'), 'Read-only', 'the status bar still says so');
  await back_to_list(read_only.page, 'a read-only checklist, its filter', ['Control+f', 'type:zz']);
  await clean(read_only);
});
