// The checklist's history (Ctrl+Shift+H) in headless Chromium against the
// fake bridge: its versions newest first with what each changed, the keys
// that choose, restore and close, and a restore that Ctrl+Z takes back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { page_session } from '../support/session.mjs';
import { T, saved, outline } from '../support/page_helpers.mjs';

const { open, clean } = page_session();

const entries = (page) => page.evaluate(() => [...document.querySelectorAll('#history .picker-option')]
  .map((el) => el.querySelector('.picker-meta').textContent));
const chosen = (page) => page.evaluate(() => {
  const el = document.querySelector('#history .picker-option[aria-selected="true"]');
  return el ? el.querySelector('.picker-meta').textContent : null;
});
const in_list = (page) => page.evaluate(() => document.activeElement.closest('#list') !== null);

const COPIES = [
  { id: 'conflict copy/Checklist (merged).tkwl', time: 1600000000000, kind: 'conflict copy',
    name: 'Checklist', holds: [T('a', 'alpha'), T('k', 'kept elsewhere')], readable: true },
  { id: 'unreadable copy/Checklist.tkwl.unreadable', time: 1500000000000, kind: 'unreadable copy',
    name: '', readable: false },
];

test('the history lists the versions newest first; Enter restores one as an edit Ctrl+Z takes back', async () => {
  const o = await open({ state: { tasks: [T('a', 'alpha')] }, history_copies: COPIES });
  const { page } = o;
  await page.keyboard.press('Control+Enter');   // a version: alpha done
  await saved(page);
  await page.keyboard.press('Alt+5');           // another: alpha at 50%, so not done
  await saved(page);

  await page.keyboard.press('Control+Shift+H');
  await page.waitForSelector('#history .picker-option');
  assert.deepEqual(await entries(page),
    ['1 changed', '1 task', 'conflict copy · 2 tasks', 'unreadable copy · cannot be read']);
  assert.equal(await chosen(page), '1 changed', 'the newest is chosen first');
  assert.match(await page.textContent('#history-keys'), /Enter restores · Escape closes/);

  await page.keyboard.press('ArrowDown');
  assert.equal(await chosen(page), '1 task');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#history', { state: 'hidden' });
  await page.waitForFunction(() => window.__fake.state.tasks[0].progress === 0);
  assert.equal(outline((await saved(page)).tasks), '+alpha', 'the older version is saved as any edit');

  await page.keyboard.press('Control+z');
  await page.waitForFunction(() => window.__fake.state.tasks[0].progress === 50);
  assert.equal(outline((await saved(page)).tasks), 'alpha%50', 'Ctrl+Z brings back what was there');
  await clean(o);
});

test('the history: a copy restores too, one that cannot be read stays listed, Escape closes', async () => {
  const o = await open({ state: { tasks: [T('a', 'alpha')] }, history_copies: COPIES });
  const { page } = o;
  await page.keyboard.press('Control+Shift+H');
  await page.waitForSelector('#history .picker-option');
  assert.deepEqual(await entries(page), ['conflict copy · 2 tasks', 'unreadable copy · cannot be read']);

  await page.keyboard.press('ArrowUp');          // round to the last
  assert.equal(await chosen(page), 'unreadable copy · cannot be read');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => /cannot be read as a checklist/.test(document.body.textContent));
  assert.equal(await page.isVisible('#history'), true, 'a copy that cannot be read leaves the list open');

  await page.keyboard.press('Escape');
  await page.waitForSelector('#history', { state: 'hidden' });
  assert.equal(await in_list(page), true, 'the keyboard goes back to the list');

  await page.keyboard.press('Control+Shift+H');
  await page.waitForSelector('#history .picker-option');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.__fake.state.tasks.length === 2);
  assert.equal(outline((await saved(page)).tasks), 'alpha,kept elsewhere');
  await clean(o);
});

test('the history: Down and Enter typed before the versions come restore the one they chose', async () => {
  const o = await open({ state: { tasks: [T('a', 'alpha')] }, list_delay_ms: 400 });
  const { page } = o;
  await page.keyboard.press('Control+Enter');
  await saved(page);
  await page.keyboard.press('Alt+5');
  await saved(page);
  await page.keyboard.press('Control+Shift+H');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.__fake.calls.some((c) => c[0] === 'restore_version'));
  assert.deepEqual(await page.evaluate(() => window.__fake.calls.filter((c) => c[0] === 'restore_version')),
    [['restore_version', 'version/0']]);
  await page.waitForFunction(() => window.__fake.state.tasks[0].progress === 0);
  assert.equal(outline((await saved(page)).tasks), '+alpha');
  await clean(o);
});
