// Printing: Ctrl+P builds the whole list as it shows, far past the rows the
// virtual list draws, for the print style alone, and removes it after.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { page_session } from '../support/session.mjs';
import { T, rows } from '../support/page_helpers.mjs';

const { open, clean } = page_session();

// What the page held when it asked to print: the print view's rows as
// "box text@depth", its notes, and what the print style shows.
async function press_print(page) {
  await page.evaluate(() => {
    window.printed = [];
    window.print = () => {
      const view = document.getElementById('print-view');
      window.printed.push({
        rows: [...view.querySelectorAll('.print-row')].map((r) =>
          `${r.querySelector('.print-box').textContent} ${r.querySelector('.print-text').textContent}@${r.style.getPropertyValue('--depth')}`),
        notes: [...view.querySelectorAll('.print-note')].map((n) => n.textContent),
        figures: [...view.querySelectorAll('.print-figure')].map((f) => f.textContent),
        head: view.querySelector('.print-head').textContent,
        shown: {
          view: getComputedStyle(view).display,
          app: getComputedStyle(document.getElementById('app')).display,
        },
      });
    };
  });
  await page.keyboard.press('Control+p');
  return page.evaluate(() => window.printed);
}

test('Ctrl+P prints every task as the list shows it, collapsed branches closed, notes under their task', async () => {
  const many = Array.from({ length: 300 }, (_, i) => T(`t${i}`, `Task ${i}`));
  const o = await open({ state: { tasks: [
    T('a', 'Pack\nthe blue bag', {}, [T('a1', 'socks', { done: true }), T('a2', 'charger', { progress: 40 })]),
    T('f', 'Folded', { collapsed: true }, [T('f1', 'hidden inside')]),
    ...many,
  ] } });
  const { page } = o;
  assert.ok((await rows(page)).length < 100, 'the list draws only the rows in view');

  const [screen] = await press_print(page);
  assert.equal(screen.rows.length, 2 + 2 + 300);
  assert.deepEqual(screen.rows.slice(0, 5), ['☐ Pack@1', '☑ socks@2', '☐ charger@2', '☐ Folded@1', '☐ Task 0@1']);
  assert.equal(screen.rows.at(-1), '☐ Task 299@1');
  assert.ok(!screen.rows.some((r) => r.includes('hidden inside')), 'a collapsed branch prints closed');
  assert.deepEqual(screen.notes, ['the blue bag']);
  assert.deepEqual(screen.figures.slice(0, 3), ['1/2 · 70%', '40%', '0/1 · 0%']);
  assert.match(screen.head, /^Checklist1 of 305 done · 1%$/);
  assert.equal(screen.shown.view, 'none', 'on screen the print view is not shown');
  assert.notEqual(screen.shown.app, 'none');
  assert.equal(await page.evaluate(() => document.getElementById('print-view')), null, 'removed after printing');

  // For print, the print view alone.
  await page.emulateMedia({ media: 'print' });
  const [paper] = await press_print(page);
  assert.deepEqual(paper.shown, { view: 'block', app: 'none' });
  assert.equal(paper.rows.length, 304);
  await clean(o);
});
