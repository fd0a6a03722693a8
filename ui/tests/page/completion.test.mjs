// Completion that adds up: done counts as complete, ticking a parent ticks
// its branch, calm rows, and a toast to undo what took many tasks at once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { page_session } from '../support/session.mjs';
import { T, rows, saved, outline, click_task } from '../support/page_helpers.mjs';

const { open, clean } = page_session();

const status = (page) => page.evaluate(() => [
  document.getElementById('status-counts').textContent, document.getElementById('status-progress').textContent]);

// What each drawn row shows beside its text: its roll-up ("2/3 67%") for a
// parent, then its own progress figure when it is visible ("40%"), or "-".
const indicators = (page) => page.evaluate(() => [...document.querySelectorAll('#list .row:not([hidden])')]
  .sort((a, b) => a.getBoundingClientRect().top - b.getBoundingClientRect().top)
  .map((el) => {
    const shown = (sel) => {
      const e = el.querySelector(sel);
      const s = getComputedStyle(e);
      return s.display !== 'none' && s.visibility !== 'hidden' && getComputedStyle(e.parentElement).display !== 'none';
    };
    const rollup = shown('.rollup')
      ? `${el.querySelector('.rollup span').textContent} ${el.querySelector('.rollup-fill').style.width} ` : '';
    const own = shown('.progress-pct') ? el.querySelector('.progress-pct').textContent : '-';
    const bars = [...el.querySelectorAll('.rollup-bar, .progress-bar')].filter((b) =>
      getComputedStyle(b).display !== 'none' && getComputedStyle(b.parentElement).display !== 'none' &&
      getComputedStyle(b).visibility !== 'hidden').length;
    return `${el.querySelector('.text').value}: ${rollup}${own} (${bars} bar${bars === 1 ? '' : 's'})`;
  }));

test('one completion rule: ticks, progress and counts never contradict, each action one step', async () => {
  const tasks = [T('p', 'pack', { progress: 30 }, [T('a', 'socks'), T('b', 'charger', { progress: 40 })]),
                 T('c', 'call'), T('d', 'visa', { progress: 60 })];
  const o = await open({ state: { tasks } });
  const { page } = o;
  await page.keyboard.press('Escape');
  await page.mouse.move(0, 0);
  // pack counts its subtasks' 20, never its own 30: (20 + 0 + 40 + 0 + 60) / 5
  assert.deepEqual(await status(page), ['0/5 done', '24% overall']);
  assert.deepEqual(await indicators(page), [
    'pack: 0/2 20% - (1 bar)',     // one bar and figure, the roll-up; its own progress not shown
    'socks: - (0 bars)',           // nothing set, not selected: nothing shown
    'charger: 40% (1 bar)',
    'call: - (0 bars)',
    'visa: 60% (1 bar)',
  ]);

  await page.keyboard.press('Space');
  assert.equal(outline((await saved(page)).tasks), '+pack%30(+socks,+charger%40),call,visa%60');
  assert.deepEqual(await status(page), ['3/5 done', '72% overall']);
  const ticked = await indicators(page);
  assert.equal(ticked[0], 'pack: 2/2 100% - (1 bar)');
  assert.equal(ticked[2], 'charger: 100% (1 bar)', 'a done task reads 100%');
  assert.equal(await page.getAttribute('.row.has-children .rollup', 'title'), '2 of 2 subtasks done, 100% complete');
  await page.keyboard.press('Control+z');
  assert.equal(outline((await saved(page)).tasks), 'pack%30(socks,charger%40),call,visa%60', 'one step to undo');
  await page.keyboard.press('Control+Shift+Z');
  await page.keyboard.press('Control+Enter');
  assert.equal(outline((await saved(page)).tasks), 'pack%30(socks,charger%40),call,visa%60',
               'unticking the parent unticks its branch');
  assert.equal((await indicators(page))[2], 'charger: 40% (1 bar)');

  // Ticking the last open subtask ticks its parent; unticking one unticks it.
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Control+Enter');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Alt+Shift+0');     // 100% ticks
  assert.equal(outline((await saved(page)).tasks), '+pack%30(+socks,+charger%100),call,visa%60');
  assert.equal(await page.getAttribute('.row.has-children', 'aria-checked'), 'true');
  await page.keyboard.press('Alt+9');           // less unticks, the parent with it
  assert.equal(outline((await saved(page)).tasks), 'pack%30(+socks,charger%90),call,visa%60');
  // (95 + 100 + 90 + 0 + 60) / 5
  assert.deepEqual(await status(page), ['1/5 done', '69% overall']);
  await page.keyboard.press('Control+z');
  assert.equal(outline((await saved(page)).tasks), '+pack%30(+socks,+charger%100),call,visa%60', 'one step to undo');
  await page.keyboard.press('Control+Enter');   // unticked: back to nothing
  assert.equal(outline((await saved(page)).tasks), 'pack%30(+socks,charger),call,visa%60');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');

  // The selected and the hovered row show their own progress, to be set.
  await page.keyboard.press('Control+Enter');   // pack and its branch open again
  await page.keyboard.press('Control+Enter');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  const socks = await page.evaluate(() => {
    const input = [...document.querySelectorAll('#list .row:not([hidden]) .text')].find((i) => i.value === 'socks');
    const r = input.getBoundingClientRect();
    return { x: r.x + 20, y: r.y + r.height / 2 };
  });
  await page.mouse.move(socks.x, socks.y);
  const shown = await indicators(page);
  assert.equal(shown[3], 'call: 0% (1 bar)', 'selected');
  assert.equal(shown[1], 'socks: 0% (1 bar)', 'hovered');
  assert.equal(shown[4], 'visa: 60% (1 bar)');
  await page.mouse.move(0, 0);
  await click_task(page, 'call');
  const bar = await page.locator('.row.cursor .progress-bar').boundingBox();
  await page.mouse.click(bar.x + bar.width * 0.5, bar.y + bar.height / 2);
  assert.equal(outline((await saved(page)).tasks), 'pack%30(socks,charger),call%50,visa%60');
  assert.equal((await saved(page)).tasks[0].progress, 30, 'stored values are what they were');

  // Reset clears ticks and progress: a list to use again starts afresh.
  await page.keyboard.press('Alt+Shift+R');
  assert.equal(outline((await saved(page)).tasks), 'pack(socks,charger),call,visa');
  assert.deepEqual(await status(page), ['0/5 done', '0% overall']);
  await clean(o);
});

test('deleting a branch or unticking all says how many, with Undo; one task deleted says nothing', async () => {
  const tasks = [T('p', 'pack', {}, [T('a', 'socks', { done: true }), T('b', 'charger', {}, [T('x', 'cable', { done: true })])]),
                 T('c', 'call', { done: true })];
  const o = await open({ state: { tasks } });
  const { page } = o;
  const toast = () => page.evaluate(() => {
    const t = document.getElementById('copy-note');
    return t.hidden ? null : t.textContent;
  });
  await page.click('#reset-all');
  assert.equal(outline((await saved(page)).tasks), 'pack(socks,charger(cable)),call');
  assert.equal(await toast(), 'Unticked 5 tasks Undo', 'charger and pack are done by their subtasks');
  await page.click('#copy-note button');
  assert.equal(outline((await saved(page)).tasks), 'pack(+socks,charger(+cable)),+call');
  assert.equal(await toast(), null);

  await page.keyboard.press('Control+Shift+Backspace');
  assert.equal(outline((await saved(page)).tasks), '+call');
  assert.equal(await toast(), 'Deleted 4 tasks Undo');
  await page.click('#copy-note button');
  assert.equal(outline((await saved(page)).tasks), 'pack(+socks,charger(+cable)),+call');
  assert.deepEqual(await rows(page), ['+pack@1', '+socks@2', '+charger@2', '+cable@3', '+call@1']);

  // An offer to undo ends with the next change: Undo would undo that instead.
  await page.keyboard.press('Control+Shift+Backspace');
  assert.equal(await toast(), 'Deleted 4 tasks Undo');
  await page.keyboard.type('!');
  assert.equal(await toast(), null);
  assert.equal(outline((await saved(page)).tasks), '+call!');
  await page.keyboard.press('Control+Shift+Backspace');
  assert.deepEqual((await saved(page)).tasks, []);
  assert.equal(await toast(), null, 'a single task deleted needs no toast');
  await page.click('#reset-all');
  assert.equal(await toast(), 'No task is ticked');
  await clean(o);
});

test('a repeating task ticked moves to its next day, stays open, and says when, with Undo', async () => {
  const tasks = [T('w', 'Water plants due:2020-01-01 rec:+1w', {},
                   [T('s', 'fill can', { done: true }), T('f', 'feed')]),
                 T('c', 'call')];
  const o = await open({ state: { tasks } });
  const { page } = o;
  const toast = () => page.evaluate(() => {
    const t = document.getElementById('copy-note');
    return t.hidden ? null : t.textContent;
  });
  await page.keyboard.press('Escape');
  await page.keyboard.press('Space');
  assert.equal(outline((await saved(page)).tasks), 'Water plants due:2020-01-08 rec:+1w(fill can,feed),call');
  assert.equal(await toast(), 'Next: Wed 8 Jan 2020 Undo');
  await page.click('#copy-note button');
  assert.equal(outline((await saved(page)).tasks), 'Water plants due:2020-01-01 rec:+1w(+fill can,feed),call');
  // A task without a day to move is ticked as any other.
  for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Space');
  assert.equal(outline((await saved(page)).tasks), 'Water plants due:2020-01-01 rec:+1w(+fill can,feed),+call');
});

test('quick days typed in a task become ISO days when the task is left, as one undoable step', async () => {
  const { add_to_day, local_day } = await import('../../js/task_tokens.js');
  const today = local_day();
  const o = await open({ state: { tasks: [T('a', 'Call'), T('b', 'Shop due:tomorrow')] } });
  const { page } = o;
  await page.keyboard.press('End');
  await page.keyboard.type(' due:tomorrow t:+2w');
  await page.keyboard.press('ArrowDown');
  const want = `Call due:${add_to_day(today, 1, 'd')} t:${add_to_day(today, 2, 'w')}`;
  assert.equal(outline((await saved(page)).tasks), `${want},Shop due:tomorrow`, 'a task not typed in stays as it was');
  await page.keyboard.press('Control+z');
  assert.equal(outline((await saved(page)).tasks), 'Call due:tomorrow t:+2w,Shop due:tomorrow');
});
