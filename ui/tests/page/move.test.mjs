// Moving tasks to another checklist and the switcher's reusable and
// deleted checklists, in headless Chromium against the fake bridge.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { page_session } from '../support/session.mjs';
import { T, saved } from '../support/page_helpers.mjs';

const { open, clean } = page_session();
const MIN = 60 * 1000;
const at = (name) => `/home/user/Checklists/${name}.tkwl`;
const note = (page) => page.textContent('#copy-note');
const file_tasks = (page, name) => page.evaluate((p) => window.__fake.files.get(p)?.tasks.map((t) => `${t.id}:${t.text}`), at(name));
const options = (page) => page.evaluate(() => [...document.querySelectorAll('#switcher .picker-option')].map((e) => e.textContent));
const chosen = (page) => page.evaluate(() => document.querySelector('#switcher [aria-selected="true"]')?.textContent ?? null);

function library() {
  const now = Date.now();
  return {
    state: { checklistName: 'Home', documentPath: at('Home'), documentUpdatedAt: now,
             tasks: [T('h1', 'keep'), T('h2', 'paint', {}, [T('h3', 'buy brushes', { done: true })]), T('h4', 'last')] },
    library: [
      { name: 'Work', updatedAt: now - 5 * MIN, tasks: [T('h2', 'an old task of the same id')] },
      { name: 'Trip', updatedAt: now - 10 * MIN, tasks: [T('t1', 'passport', { done: true, progress: 100 })] },
      { name: 'Broken', updatedAt: now - 20 * MIN, unreadable: true },
    ],
  };
}

test('Ctrl+M moves the task to the checklist chosen, target first; Undo brings it back from there', async () => {
  const o = await open(library());
  const { page } = o;
  await page.click('.row .text');
  await page.keyboard.press('Escape');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Control+m');
  await page.waitForSelector('#switcher .picker-option');
  // Neither the open checklist nor an unreadable one is offered, and the
  // line of keys speaks of moving only.
  assert.deepEqual((await options(page)).map((t) => t.split(/\d/)[0]), ['Work', 'Trip']);
  assert.equal(await page.textContent('#switcher-keys'), 'Enter moves the tasks there · Escape closes');
  await page.keyboard.type('work');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('copy-note').textContent.startsWith('Moved'));
  assert.equal(await note(page), 'Moved 2 tasks to “Work” Undo');
  // The target held the id h2: the moved task got a fresh one, its subtask kept its own.
  const work = await page.evaluate((p) => window.__fake.files.get(p).tasks, at('Work'));
  assert.equal(work.length, 2);
  assert.equal(work[1].text, 'paint');
  assert.notEqual(work[1].id, 'h2');
  assert.equal(work[1].children[0].id, 'h3');
  assert.equal(work[1].children[0].done, true);
  const state = await saved(page);
  assert.deepEqual(state.tasks.map((t) => t.text), ['keep', 'last']);
  const order = await page.evaluate(() => window.__fake.calls.map((c) => c[0]).filter((n) => n === 'append_tasks' || n.startsWith('save_')));
  assert.equal(order.indexOf('append_tasks') < order.findIndex((n) => n.startsWith('save_')), true);

  await page.click('#copy-note .toast-action');
  await page.waitForFunction(() => document.getElementById('copy-note').textContent.startsWith('Back from'));
  assert.deepEqual((await saved(page)).tasks.map((t) => t.text), ['keep', 'paint', 'last']);
  assert.deepEqual(await file_tasks(page, 'Work'), ['h2:an old task of the same id']);

  // A new name makes the target; a failed append moves nothing.
  await page.keyboard.press('Control+m');
  await page.waitForSelector('#switcher .picker-option');
  await page.keyboard.type('Garden');
  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('copy-note').textContent.startsWith('Moved'));
  assert.equal(await note(page), 'Moved 2 tasks to “Garden” Undo');
  assert.deepEqual(await file_tasks(page, 'Garden'), ['h2:paint']);
  await page.evaluate(() => { window.__fake.fail_appends = 'cannot add tasks to Trip: the disk is full'; });
  await page.keyboard.press('Control+m');
  await page.waitForSelector('#switcher .picker-option');
  await page.keyboard.type('trip');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#alert:not([hidden])');
  assert.match(await page.textContent('#alert'), /not moved: .*disk is full/);
  assert.deepEqual((await saved(page)).tasks.map((t) => t.text), ['keep', 'last']);
  await clean(o);
});

test('the switcher duplicates, makes from a template, deletes with Undo to a neighbour, and restores from the trash', async () => {
  const o = await open(library());
  const { page } = o;
  const switcher = async (query) => {
    await page.keyboard.press('Control+o');
    await page.waitForSelector('#switcher .picker-option');
    if (query) await page.keyboard.type(query);
  };
  await switcher('trip');
  await page.keyboard.press('Control+d');
  await page.waitForFunction(() => document.getElementById('copy-note').textContent.startsWith('Made'));
  assert.match(await chosen(page), /^Trip 1/);
  await page.keyboard.press('Control+t');
  await page.waitForFunction(() => document.getElementById('copy-note').textContent.includes('unticked'));
  // Three of them now: the first, its copy, ticked, and one made from a template, unticked.
  const trips = await page.evaluate(() => [...window.__fake.files.values()].filter((f) => f.name.startsWith('Trip'))
    .map((f) => `${f.tasks[0].text}:${f.tasks[0].done}:${f.tasks[0].progress}:${f.tasks[0].id === 't1'}`).sort());
  assert.deepEqual(trips, ['passport:false:0:false', 'passport:true:100:false', 'passport:true:100:true']);

  // Deleting the one chosen: the choice goes to its neighbour, not to "Create".
  await page.keyboard.press('Escape');
  await switcher('trip');
  await page.keyboard.press('ArrowDown');
  const gone = await page.evaluate(() => document.querySelector('#switcher [aria-selected="true"] .picker-main').textContent);
  await page.keyboard.press('Control+Delete');
  await page.waitForFunction(() => document.getElementById('copy-note').textContent.includes('to the trash'));
  await page.waitForFunction((g) => ![...document.querySelectorAll('#switcher .picker-main')].some((e) => e.textContent === g), gone);
  assert.match(await chosen(page), /^Trip/);
  await page.click('#copy-note .toast-action');
  await page.waitForFunction(() => window.__fake.trashed.length === 0 || !document.getElementById('alert').hidden, null, { timeout: 5000 })
    .catch(async () => { throw new Error(await page.evaluate(() => JSON.stringify([document.getElementById('copy-note').textContent, document.getElementById('alert').textContent, window.__fake.calls.slice(-4)]))); });
  assert.equal(await page.evaluate(() => window.__fake.trashed.length), 0);

  // Listed from the trash and put back.
  await switcher('trip');
  await page.keyboard.press('Control+Delete');
  await page.waitForFunction(() => window.__fake.trashed.length === 1);
  await page.keyboard.press('Escape');
  await switcher('');
  await page.keyboard.press('ArrowUp'); // round to the last choices
  await page.keyboard.press('ArrowUp');
  assert.equal(await chosen(page), 'Checklists in the trash…');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('#switcher .picker-heading')?.textContent.startsWith('In the trash'));
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('copy-note').textContent.startsWith('Restored'));
  assert.equal(await page.evaluate(() => window.__fake.trashed.length), 0);
  await clean(o);
});
