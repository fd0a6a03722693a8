// Opening a checklist: its first rows show while the whole of it is still
// on its way, and nothing is edited until it has come.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { page_session } from '../support/session.mjs';
import { T, rows, saved, outline } from '../support/page_helpers.mjs';

const { open, clean } = page_session();

test('the first rows show before the whole checklist, and no key or click edits them', async () => {
  const tasks = [
    T('f', 'folded', { collapsed: true }, [T('f1', 'inside'), T('f2', 'also inside')]),
    T('o', 'open', { progress: 40 }, [T('o1', 'child', { done: true }), T('o2', 'second child')]),
  ];
  for (let i = 0; i < 300; i++) tasks.push(T(`t${i}`, `task ${i}`));
  const o = await open({ state: { tasks }, hold_load: true }, { ready: false });
  const { page } = o;
  await page.waitForSelector('#list .row:not([hidden])');
  const shown = await rows(page);
  assert.deepEqual(shown.slice(0, 5), ['folded@1', 'open@1', '+child@2', 'second child@2', 'task 0@1']);
  assert.ok(shown.length < 100, `only the first rows: ${shown.length}`);
  assert.equal(await page.evaluate(() => document.documentElement.dataset.ready), undefined);
  assert.equal(await page.isVisible('#status-counts'), false, 'no counts from part of the list');

  // Keys and clicks meanwhile change nothing and save nothing.
  const first = await page.evaluate(() => {
    const r = document.querySelector('#list .row .check').getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  await page.mouse.click(first.x, first.y);
  await page.keyboard.type('xyz');
  for (const key of ['Enter', 'Tab', 'Control+Enter', 'Delete', 'Control+z']) await page.keyboard.press(key);
  assert.deepEqual(await rows(page), shown);
  assert.equal(await page.evaluate(() => document.querySelector('#list .row .check').checked), false);
  const calls = await page.evaluate(() => window.__fake.calls.map((c) => c[0]));
  assert.deepEqual(calls.filter((c) => c.startsWith('save')), [], calls.join());

  await page.evaluate(() => window.__fake.release_load());
  await page.waitForSelector('html[data-ready="true"]');
  assert.equal(await page.isVisible('#status-counts'), true);
  assert.equal(await page.textContent('#status-counts'), '1/306 done');
  await page.keyboard.type('!');
  const state = await saved(page);
  assert.equal(state.tasks.length, 302, 'the whole checklist is saved');
  assert.equal(outline(state.tasks.slice(0, 3)), 'folded!^(inside,also inside),open%40(+child,second child),task 0');
  await clean(o);
});

test('a large checklist says how far it has come, and a load that fails says why and what to do', async () => {
  const tasks = [T('a', 'first'), T('b', 'second')];
  const o = await open({ state: { tasks, checklistName: 'Big', documentPath: '/home/user/Checklists/Big.tkwl' },
    hold_load: true, library: [{ name: 'Other', tasks: [T('x', 'elsewhere')] }] }, { ready: false });
  const { page } = o;
  await page.waitForSelector('#list .row:not([hidden])');
  await page.evaluate(() => window.__fake.tell_progress(0, 208e6));
  await page.waitForSelector('#loading:not([hidden])');
  await page.evaluate(() => window.__fake.tell_progress(45e6, 208e6));
  assert.equal(await page.textContent('#loading'), 'Loading… 45 MB of 208 MB');
  // A small answer is not worth a note.
  await page.evaluate(() => window.__fake.tell_progress(1e5, 3e6));
  assert.equal(await page.textContent('#loading'), 'Loading… 45 MB of 208 MB');

  await page.evaluate(() => {
    window.__fake.fail_load = "Tickwell's answer broke off on its way to the page (Load failed)";
    window.__fake.release_load();
  });
  await page.waitForSelector('#fatal:not([hidden])');
  assert.equal(await page.isVisible('#loading'), false, 'no progress once it failed');
  assert.equal(await page.textContent('#fatal-message'),
    '“Big” (/home/user/Checklists/Big.tkwl) could not be loaded: Tickwell\'s answer broke off on its way ' +
    'to the page (Load failed). Try again, or open another checklist.');
  const calls = await page.evaluate(() => window.__fake.calls.map((c) => c[0]));
  assert.deepEqual(calls.filter((c) => c.startsWith('save')), [], 'nothing written for a checklist that did not load');

  // Another checklist opens from there.
  await page.click('#fatal-open');
  await page.waitForSelector('#switcher:not([hidden]) .picker-row');
  await page.keyboard.type('Other');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#app:not([hidden])');
  assert.equal(await page.isVisible('#fatal'), false);
  assert.deepEqual(await rows(page), ['elsewhere@1']);
  await clean(o);
});

test('a task text too long to show is shown in part, and saved whole', async () => {
  const long = 'word '.repeat(60000) + 'end';
  const o = await open({ state: { tasks: [T('l', long), T('s', 'short')] } });
  const { page } = o;
  const shown = await page.evaluate(() => {
    const field = document.querySelector('#list .row .text');
    return { value: field.value, read_only: field.readOnly };
  });
  assert.ok(shown.value.length < 21000, `shown in part: ${shown.value.length}`);
  assert.match(shown.value, /\[Shown in part: 300,003 characters in all, too long to edit here\]$/);
  assert.equal(shown.read_only, true);
  // Ticking it (an edit of the task, not of its text) saves its whole text.
  await page.locator('#list .row .check').first().click();
  const state = await saved(page);
  assert.equal(state.tasks[0].done, true);
  assert.ok(state.tasks[0].text === long, 'the whole text, unchanged');
  await clean(o);
});
