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
