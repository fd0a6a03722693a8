// Keys about the window and the checklist as a whole: a new checklist shown
// as one while it is named, closing the window from the keyboard, and the
// welcome hint's button within reach of Tab.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { page_session } from '../support/session.mjs';
import { T, rows, saved } from '../support/page_helpers.mjs';

const { open, clean } = page_session();

// What the page shows of a checklist: its title, the rows that can be seen,
// and the name box's text when it is open.
const shown = (page) => page.evaluate(() => {
  const seen = (el) => el.checkVisibility({ visibilityProperty: true });
  const input = document.getElementById('name-input');
  return {
    title: document.title,
    rows: [...document.querySelectorAll('#list .row:not([hidden])')].filter(seen).length,
    name_box: seen(input) ? input.value : null,
    empty_note: seen(document.getElementById('new-empty')),
  };
});

test('Ctrl+N shows the new checklist being named: an empty list under its name', async () => {
  const o = await open({ state: { tasks: [T('a', 'alpha'), T('b', 'beta')], checklistName: 'Trip' } });
  const { page } = o;
  assert.deepEqual(await shown(page), { title: 'Trip - Tickwell', rows: 2, name_box: null, empty_note: false });
  await page.keyboard.press('Control+n');
  assert.deepEqual(await shown(page), { title: 'Checklist - Tickwell', rows: 0, name_box: 'Checklist', empty_note: true });
  await page.keyboard.type('Groceries');
  assert.equal((await shown(page)).title, 'Groceries - Tickwell', 'titled as typed');
  await page.keyboard.press('Escape');
  assert.deepEqual(await shown(page), { title: 'Trip - Tickwell', rows: 2, name_box: null, empty_note: false },
                   'Escape: back to the checklist shown');

  await page.keyboard.press('Control+n');
  await page.keyboard.type('Groceries');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('name').textContent === 'Groceries');
  assert.deepEqual(await shown(page), { title: 'Groceries - Tickwell', rows: 1, name_box: null, empty_note: false });
  assert.deepEqual(await rows(page), ['@1'], 'the new checklist, its first task to type');
  assert.equal((await saved(page)).checklistName, 'Groceries');
  await clean(o);
});

test('Ctrl+Q and Ctrl+W close the window as its close button does; Tab reaches "Got it"', async () => {
  const o = await open({ state: { tasks: [T('a', 'alpha'), T('b', 'beta')], welcomeHintShown: false } });
  const { page } = o;
  // The program's window takes the page's close as its close button's
  // (close_handshake); here it is counted.
  await page.evaluate(() => { window.__closes = 0; window.close = () => { window.__closes += 1; }; });
  await page.keyboard.press('Control+q');
  await page.keyboard.press('Control+w');
  assert.equal(await page.evaluate(() => window.__closes), 2);
  assert.equal((await saved(page)).tasks.length, 2, 'nothing changed on the way');

  assert.equal(await page.isVisible('#hint'), true);
  const in_list = () => page.evaluate(() => document.activeElement.closest('#list .row.cursor') !== null);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Tab');   // a task that can be indented is
  assert.deepEqual(await rows(page), ['alpha@1', 'beta@2']);
  assert.equal(await in_list(), true, 'and the keys stay on it');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Tab');   // the first task cannot be: the hint's button
  assert.equal(await page.evaluate(() => document.activeElement.id), 'hint-close');
  await page.keyboard.press('Enter');
  assert.equal(await page.isHidden('#hint'), true);
  assert.equal(await in_list(), true, 'the keys are back in the list');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Shift+Tab');   // with the hint gone, Shift+Tab outdents
  assert.deepEqual(await rows(page), ['alpha@1', 'beta@1']);
  await page.keyboard.press('Shift+Tab');
  assert.equal(await in_list(), true, 'nothing to outdent: the keys stay');
  await clean(o);
});

test('a name the program changed is said: what changed and why', async () => {
  const o = await open({ state: { tasks: [T('a', 'alpha')] }, existing_names: ['Groceries'] });
  const { page } = o;
  const toast = () => page.waitForSelector('#copy-note:not([hidden])').then((el) => el.textContent());
  const name = () => page.textContent('#name');
  await page.keyboard.press('F2');
  await page.keyboard.press('Control+a');
  await page.keyboard.type('Work: Q3/Q4 plans?');
  await page.keyboard.press('Enter');
  assert.equal(await toast(), 'Saved as “Work Q3 Q4 plans”: “:”, “/” and “?” cannot be in file names');
  assert.equal(await name(), 'Work Q3 Q4 plans');
  await page.evaluate(() => { document.getElementById('copy-note').hidden = true; });

  await page.keyboard.press('F2');
  await page.keyboard.press('Control+a');
  await page.keyboard.type('Groceries');
  await page.keyboard.press('Enter');
  assert.equal(await toast(), '“Groceries” exists: named “Groceries 1”');
  assert.equal(await name(), 'Groceries 1');
  await page.evaluate(() => { document.getElementById('copy-note').hidden = true; });

  await page.keyboard.press('F2');
  await page.keyboard.press('Control+a');
  await page.keyboard.type('Packing');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('name').textContent === 'Packing');
  assert.equal(await page.isHidden('#copy-note'), true, 'the name asked for: nothing to say');
  await clean(o);
});
