// What the page shows around the rows: counts that agree everywhere, the
// task menu, a narrow window, tooltips that follow their value, alerts that
// keep long paths inside their box.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { page_session } from '../support/session.mjs';
import { T, rows, saved, outline, focused_text, click_task } from '../support/page_helpers.mjs';

const { open, clean } = page_session();

test('the filter ignores case and accents, marks its matches, and the field never waits for the list', async () => {
  const o = await open({ state: { tasks: [T('b', 'Belém tower'), T('l', 'Lisbon', {}, [T('c', 'café'), T('x', 'CAFE bar')])] } });
  const { page } = o;
  const marks = () => page.evaluate(() => [...document.querySelectorAll('#list .row:not([hidden]) .marks mark')]
    .sort((a, b) => a.getBoundingClientRect().top - b.getBoundingClientRect().top).map((m) => m.textContent));
  await page.keyboard.press('Control+f');
  await page.keyboard.type('belem');
  assert.deepEqual(await rows(page), ['Belém tower@1']);
  assert.deepEqual(await marks(), ['Belém']);
  assert.equal(await page.textContent('#filter-count'), '1 match');

  // Keys arriving together: the field takes each at once, the list is
  // filtered once after them.
  const at_once = await page.evaluate(() => {
    const f = document.getElementById('filter');
    for (const v of ['', 'c', 'ca', 'caf', 'CAFÉ']) {
      f.value = v;
      f.dispatchEvent(new InputEvent('input', { bubbles: true }));
    }
    return [f.value, f.dataset.pending, document.querySelectorAll('#list .row:not([hidden])').length];
  });
  assert.deepEqual(at_once, ['CAFÉ', 'true', 1], 'the list has not been filtered yet');
  assert.deepEqual(await rows(page), ['Lisbon@1', 'café@2', 'CAFE bar@2']);
  assert.deepEqual(await marks(), ['café', 'CAFE']);
  assert.equal(await page.textContent('#filter-count'), '2 matches');
  await page.keyboard.press('Escape');
  assert.deepEqual(await marks(), [], 'no marks without a filter');
  await clean(o);
});

test('hidden tasks are counted as the status bar counts done ones', async () => {
  // A file written elsewhere may hold a done parent over open subtasks: it
  // is shown and counted as open, and left as it is until edited.
  const o = await open({ state: { tasks: [T('p', 'Parent', { done: true }, [T('a', 'a'), T('b', 'b')]), T('x', 'x')] } });
  const { page } = o;
  await page.keyboard.press('Control+h');
  assert.equal(await page.textContent('#status-counts'), '0/4 done');
  assert.equal(await page.isHidden('#hidden-note'), true);
  assert.deepEqual(await rows(page), ['Parent@1', 'a@2', 'b@2', 'x@1']);
  assert.equal((await saved(page)).tasks[0].done, true, 'not rewritten');
  await click_task(page, 'Parent');
  await page.keyboard.press('Control+Enter');   // ticked with its branch
  assert.deepEqual(await rows(page), ['x@1']);
  assert.equal(await page.textContent('#status-counts'), '3/4 done');
  assert.equal(await page.textContent('#hidden-note'), '3 completed tasks hidden');
  await page.keyboard.press('Control+Enter');
  assert.deepEqual(await rows(page), []);
  assert.equal(await page.textContent('#empty-text'), 'All 4 tasks are done and hidden.');
  assert.equal(await page.textContent('#hidden-note'), '4 completed tasks hidden');
  await clean(o);
});

test('a right-click or the menu key shows the task menu, never the engine\'s', async () => {
  const o = await open({ state: { tasks: [T('a', 'pack'), T('b', 'socks')] } });
  const { page } = o;
  await click_task(page, 'socks');
  await page.click('#list .row:not([hidden]) >> nth=1', { button: 'right', position: { x: 120, y: 10 } });
  assert.equal(await page.isVisible('#menu'), true);
  const items = await page.$$eval('#menu .menu-item', (els) => els.map((e) => e.textContent));
  assert.ok(items.includes('IndentTab') && items.includes('Mark done or not doneCtrl+Enter'), items.join(' | '));
  await page.keyboard.press('ArrowDown');     // from "New task below" to "New subtask"
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('End');
  await page.keyboard.press('Escape');
  assert.equal(await page.isHidden('#menu'), true);
  assert.equal(await page.evaluate(() => document.activeElement.closest('.row').querySelector('.text').value), 'socks',
               'Escape gives the keyboard back to the task');

  await page.keyboard.press('Shift+F10');
  assert.equal(await page.isVisible('#menu'), true);
  await page.click('#menu [data-action="indent"]');
  assert.equal(await page.isHidden('#menu'), true);
  assert.equal(outline((await saved(page)).tasks), 'pack(socks)');

  // Elsewhere on the page no menu at all; in the filter field its own.
  const prevented = await page.evaluate(() => ['hidden-note', 'status', 'filter'].map((id) => {
    const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.getElementById(id).dispatchEvent(e);
    return e.defaultPrevented;
  }));
  assert.deepEqual(prevented, [true, true, false]);
  await clean(o);
});

test('at 380 pixels the toolbar keeps to its two lines and the status bar shows "Saved" whole', async () => {
  const o = await open({ state: { tasks: [T('a', 'a', { done: true }), T('b', 'b', { progress: 40 })] } },
                       { viewport: { width: 380, height: 500 } });
  const { page } = o;
  await page.keyboard.type('x');
  await saved(page);
  // The name and its buttons on one line, the list's tools on the next.
  const fit = await page.evaluate(() => {
    const lines = (sel) => new Set([...document.querySelectorAll(sel)].map((b) => b.getBoundingClientRect())
      .filter((r) => r.height > 0).map((r) => r.top)).size;
    const save = document.getElementById('save-state');
    const status = document.getElementById('status').getBoundingClientRect();
    const inside = [...document.querySelectorAll('#status > *')].every((el) => el.getBoundingClientRect().right <= status.right);
    return { lines: lines('.tools .tool'), whole: save.scrollWidth <= save.clientWidth, inside };
  });
  assert.deepEqual(fit, { lines: 2, whole: true, inside: true });
  const topbar = () => page.evaluate(() => document.querySelector('.topbar').offsetHeight);
  const narrow = await topbar();
  await page.setViewportSize({ width: 540, height: 500 });
  assert.equal(narrow, await topbar(), 'no taller than in the usual window');
  await clean(o);
});

test('the progress tooltip follows the value', async () => {
  const o = await open({ state: { tasks: [T('a', 'a')] } });
  const { page } = o;
  const tip = () => page.evaluate(() => getComputedStyle(document.querySelector('#list .row .progress'), '::after').content);
  await page.hover('#list .row .progress');
  assert.match(await tip(), /Progress 0%/);
  await page.keyboard.press('Alt+4');
  assert.match(await tip(), /Progress 40%/);
  await clean(o);
});

test('an alert with a long path wraps inside its box', async () => {
  const path = `/home/user/${'very-long-folder-name-without-any-break/'.repeat(6)}Checklist.tkwl`;
  const o = await open({ state: { tasks: [T('a', 'a')] }, fail_saves: `cannot write ${path}: Permission denied` });
  const { page } = o;
  await page.keyboard.type('x');
  await page.waitForFunction(() => !document.getElementById('alert').hidden);
  const box = await page.evaluate(() => {
    const a = document.getElementById('alert');
    return { inside: a.scrollWidth <= a.clientWidth, right: a.getBoundingClientRect().right <= innerWidth };
  });
  assert.deepEqual(box, { inside: true, right: true });
  assert.equal(await focused_text(page), 'ax');
  await clean(o);
});

test('the welcome hint goes once the list scrolls, instead of sitting over its rows', async () => {
  const tasks = Array.from({ length: 40 }, (_, i) => T(`t${i}`, `task ${i}`));
  const o = await open({ state: { tasks, welcomeHintShown: false } });
  const { page } = o;
  assert.equal(await page.isVisible('#hint'), true);
  for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowDown');
  assert.equal(await page.isVisible('#hint'), true, 'still there while nothing scrolls');
  await page.keyboard.press('Escape');
  await page.keyboard.press('End');
  await page.waitForSelector('#hint', { state: 'hidden' });
  const fits = await page.evaluate(() => {
    const list = document.getElementById('list').getBoundingClientRect();
    const cursor = document.querySelector('#list .row.cursor:not([hidden])').getBoundingClientRect();
    return cursor.bottom <= list.bottom + 1 && cursor.top >= list.top; // within a pixel's rounding
  });
  assert.equal(fits, true, 'the last task in view');
  await clean(o);
});
