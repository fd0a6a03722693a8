// The view left on each checklist: hidden done tasks, the zoom, the scroll
// and the selected task come back with the checklist, after a switch and
// after a restart, from browser storage alone; a checklist gone is forgotten.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { page_session } from '../support/session.mjs';
import { T, rows } from '../support/page_helpers.mjs';

const { open, clean } = page_session();

const many = Array.from({ length: 60 }, (_, i) => T(`t${i}`, `task ${i}`, { done: i === 1 }));
const groceries = [T('m', 'milk'), T('b', 'bread', { done: true })];

// What shows of the view: done tasks hidden or not, the selected task, the
// scroll, and the crumbs of a zoom.
const view = (page) => page.evaluate(() => ({
  hide_done: document.getElementById('hide-done').getAttribute('aria-pressed') === 'true',
  cursor: document.querySelector('#list .row.cursor:not([hidden]) .text')?.value ?? null,
  scroll: document.getElementById('list').scrollTop,
  zoomed: !document.getElementById('crumbs').hidden,
}));

async function switch_to(page, name) {
  await page.keyboard.press('Control+o');
  await page.waitForSelector('#switcher .picker-option');
  await page.keyboard.type(name);
  await page.keyboard.press('Enter');
  await page.waitForFunction((n) => document.getElementById('name').textContent === n &&
    document.getElementById('switcher').hidden, name);
}

test('each checklist comes back as it was left, after a switch and a restart', async () => {
  const o = await open({ state: { tasks: [T('p', 'plans', {}, [T('x', 'flights'), T('y', 'hotel')]), ...many] },
                         library: [{ name: 'Groceries', tasks: groceries }] });
  const { page } = o;
  await page.keyboard.press('Escape');
  await page.keyboard.press('Control+h');
  await page.keyboard.press('End');
  await page.keyboard.press('ArrowUp');
  const left = await view(page);
  assert.equal(left.cursor, 'task 58');
  assert.ok(left.hide_done && left.scroll > 0, JSON.stringify(left));

  await switch_to(page, 'Groceries');
  assert.deepEqual(await rows(page), ['milk@1', '+bread@1'], 'done tasks shown here: hidden only where asked');
  await page.keyboard.press('Escape');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Alt+ArrowRight');   // no subtasks: an empty zoom into bread
  await page.keyboard.press('Alt+ArrowLeft');
  await page.keyboard.press('Control+h');

  await switch_to(page, 'Checklist');
  const back = await view(page);
  assert.deepEqual({ ...back, scroll: back.scroll > 0 }, { ...left, scroll: true });
  assert.ok(Math.abs(back.scroll - left.scroll) < 2, `scrolled as left: ${back.scroll} and ${left.scroll}`);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Home');
  await page.keyboard.press('Alt+ArrowRight');   // into plans
  await page.keyboard.press('ArrowDown');
  const zoomed = await view(page);
  assert.deepEqual([zoomed.cursor, zoomed.zoomed], ['hotel', true]);

  // A restart: the program gives the same checklist again.
  await page.waitForTimeout(400); // the view of a run of keys is written a moment after the last
  await page.reload();
  await page.waitForSelector('html[data-ready="true"]');
  assert.deepEqual(await view(page), zoomed);
  assert.deepEqual(await rows(page), ['flights@1', 'hotel@1']);

  const stored = await page.evaluate(() => JSON.stringify(window.__fake.state) + JSON.stringify(window.__fake.settings_saves));
  assert.doesNotMatch(stored, /scroll|hide_done|hideDone/, 'never in the checklist nor the settings');
  await clean(o);
});

test('the view of a checklist moved to the trash or gone from the folder is forgotten', async () => {
  const o = await open({ state: { tasks: [T('a', 'alpha'), T('b', 'beta')] },
                         library: [{ name: 'Groceries', tasks: groceries }, { name: 'Trip', tasks: [T('t', 'tent')] }] });
  const { page } = o;
  const remembered = () => page.evaluate(() => Object.keys(JSON.parse(localStorage.getItem('tickwell.view') || '{}'))
    .map((p) => p.replace(/^.*\//, '')).sort());
  await switch_to(page, 'Groceries');
  await switch_to(page, 'Trip');
  await switch_to(page, 'Checklist');
  assert.deepEqual(await remembered(), ['Checklist.tkwl', 'Groceries.tkwl', 'Trip.tkwl']);

  await page.keyboard.press('Control+o');
  await page.waitForSelector('#switcher .picker-option');
  await page.keyboard.type('Groceries');
  await page.keyboard.press('Control+Delete');
  await page.waitForFunction(() => /Moved “Groceries” to the trash/.test(document.getElementById('copy-note').textContent));
  assert.deepEqual(await remembered(), ['Checklist.tkwl', 'Trip.tkwl']);
  await page.keyboard.press('Escape');

  // Deleted from the folder by another program: forgotten once the
  // checklists are listed without it.
  await page.evaluate(() => window.__fake.remove_file('/home/user/Checklists/Trip.tkwl'));
  await page.keyboard.press('Control+o');
  await page.waitForSelector('#switcher .picker-option');
  await page.waitForFunction(() => !/Trip\.tkwl/.test(localStorage.getItem('tickwell.view')));
  assert.deepEqual(await remembered(), ['Checklist.tkwl']);
  await page.keyboard.press('Escape');
  await clean(o);
});
