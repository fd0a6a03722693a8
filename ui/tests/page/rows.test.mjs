// Rows that grow with their text: line breaks kept through edits, long
// texts wrapped, and the virtual list placing taller rows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { page_session } from '../support/session.mjs';
import { T, saved, focused_text, click_task } from '../support/page_helpers.mjs';

const { open, clean } = page_session();

// The texts, tops and heights of the rows in view, top to bottom.
function boxes(page) {
  return page.evaluate(() => {
    const list = document.getElementById('list').getBoundingClientRect();
    return [...document.querySelectorAll('#list .row:not([hidden])')]
      .map((el) => ({ text: el.querySelector('.text').value, top: el.getBoundingClientRect().top, h: el.offsetHeight }))
      .filter((b) => b.top < list.bottom && b.top + b.h > list.top)
      .sort((a, b) => a.top - b.top);
  });
}

// Rows lie one under the other with no gap and no overlap.
async function stacked(page) {
  const b = await boxes(page);
  for (let i = 1; i < b.length; i++) {
    assert.equal(b[i].top, b[i - 1].top + b[i - 1].h, `${JSON.stringify(b[i].text)} right under the row above`);
  }
  return b;
}

test('line breaks from a file stay through edits, and Shift+Enter adds one', async () => {
  const stored = 'line1\nline2\r\nline3';
  const o = await open({ state: { tasks: [T('a', 'first'), T('m', stored), T('z', 'last')] } });
  const { page } = o;
  const b = await stacked(page);
  assert.equal(b[1].text, 'line1\nline2\nline3');
  const line = await page.evaluate(() => parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--line-h')));
  assert.equal(b[1].h, b[0].h + line, 'not edited: its first line and one line of its note');

  await page.keyboard.press('ArrowDown');      // into the task, the caret at its end
  assert.equal((await stacked(page))[1].h, b[0].h + 2 * line, 'edited: three lines tall');
  await page.keyboard.type('!');
  assert.equal((await saved(page)).tasks[1].text, 'line1\nline2\r\nline3!', 'only the typed character changed');
  await page.keyboard.press('Shift+Enter');
  await page.keyboard.type('four');
  assert.equal((await saved(page)).tasks[1].text, 'line1\nline2\r\nline3!\nfour');
  await page.waitForFunction(() => document.querySelectorAll('#list .row')[1].offsetHeight > 90);
  await stacked(page);

  // Up and Down go from line to line inside the text before leaving it.
  for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowUp');
  assert.equal(await focused_text(page), 'line1\nline2\nline3!\nfour', 'still in the task on its first line');
  await page.keyboard.press('ArrowUp');
  assert.equal(await focused_text(page), 'first');
  await page.keyboard.press('ArrowDown');      // back in, the caret at the end: on the last line
  await page.keyboard.press('ArrowDown');
  assert.equal(await focused_text(page), 'last');

  // Enter splits at the caret without touching the line breaks before it.
  await click_task(page, 'line1\nline2\nline3!\nfour');
  await page.evaluate(() => document.activeElement.setSelectionRange(12, 12)); // before "line3"
  await page.keyboard.press('Enter');
  const tasks = (await saved(page)).tasks;
  assert.deepEqual(tasks.map((t) => t.text), ['first', 'line1\nline2\r\n', 'line3!\nfour', 'last']);
  await page.keyboard.press('Control+z');
  assert.equal((await saved(page)).tasks[1].text, 'line1\nline2\r\nline3!\nfour');
  await clean(o);
});

test('a long text wraps onto more lines and the rows below make room', async () => {
  const long = 'Phone charger, the spare cable and the travel adapter for the sockets over there, ' +
    'packed in the side pocket of the grey bag so that it is at hand on the train';
  const tasks = [T('a', 'short'), T('b', long), ...Array.from({ length: 40 }, (_, i) => T(`t${i}`, `task ${i}`))];
  const o = await open({ state: { tasks } }, { viewport: { width: 420, height: 600 } });
  const { page } = o;
  await page.waitForFunction(() => document.querySelectorAll('#list .row')[1].offsetHeight > 40);
  const fits = await page.evaluate(() => {
    const t = document.querySelectorAll('#list .row .text')[1];
    return t.scrollWidth <= t.clientWidth && t.scrollHeight <= t.clientHeight + 1;
  });
  assert.ok(fits, 'the whole text shows');
  await stacked(page);

  // Growing a row while typing moves the rows below it.
  await page.keyboard.press('ArrowDown');
  await page.keyboard.type(' and a second charger for the watch, which needs its own cable');
  await saved(page);
  await page.waitForFunction(() => {
    const r = [...document.querySelectorAll('#list .row:not([hidden])')];
    const b = r.find((el) => el.querySelector('.text').value.startsWith('Phone'));
    const c = r.find((el) => el.querySelector('.text').value === 'task 0');
    return c.getBoundingClientRect().top === b.getBoundingClientRect().bottom;
  });
  // Scrolled to the end and back, every row still lies under the one above.
  await page.keyboard.press('Escape');
  await page.keyboard.press('End');
  assert.equal(await page.evaluate(() => document.activeElement.querySelector('.text').value), 'task 39');
  await page.keyboard.press('Home');
  await stacked(page);
  await clean(o);
});

test('Backspace at the start of a task joins it to the one above, Delete at the end joins the next', async () => {
  const o = await open({ state: { tasks: [T('a', 'pack'), T('b', ' socks', {}, [T('c', 'wool')]), T('d', 'shoes')] } });
  const { page } = o;
  const texts = async () => (await saved(page)).tasks.map((t) => t.text + (t.children.length ? `(${t.children.map((c) => c.text)})` : ''));
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Home');
  await page.keyboard.press('Backspace');
  assert.deepEqual(await texts(), ['pack socks(wool)', 'shoes'], 'text and subtask go to the task above');
  assert.deepEqual(await page.evaluate(() => [document.activeElement.value, document.activeElement.selectionStart]),
                   ['pack socks', 4], 'the caret where they meet');
  await page.keyboard.press('Backspace');      // not at the start: an ordinary Backspace
  assert.deepEqual(await texts(), ['pac socks(wool)', 'shoes']);
  await page.keyboard.press('Control+z');
  await page.keyboard.press('Control+z');
  assert.deepEqual(await texts(), ['pack', ' socks(wool)', 'shoes'], 'one step to undo');

  await click_task(page, 'wool');
  await page.keyboard.press('End');
  await page.keyboard.press('Delete');
  assert.deepEqual(await texts(), ['pack', ' socks(woolshoes)']);
  await page.keyboard.press('End');
  await page.keyboard.press('Delete');         // the last row: nothing to join
  assert.deepEqual(await texts(), ['pack', ' socks(woolshoes)']);
  await clean(o);
});
