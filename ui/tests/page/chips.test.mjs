// Tokens as chips beside the words: the raw text while editing, a tag chip
// clicked filters by its tag, and the filter's query language in the list.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { page_session } from '../support/session.mjs';
import { T, rows, saved, click_task } from '../support/page_helpers.mjs';
import { add_to_day, day_label, local_day } from '../../js/task_tokens.js';

const { open, clean } = page_session();

// What each row shows: its words and chips when it has them, else its text.
function shown(page) {
  return page.evaluate(() => [...document.querySelectorAll('#list .row:not([hidden])')]
    .sort((a, b) => a.getBoundingClientRect().top - b.getBoundingClientRect().top)
    .map((el) => {
      const layer = el.querySelector('.chip-line');
      if (layer.hidden) return el.querySelector('.text').value;
      const chips = [...layer.querySelectorAll('.chip')].map((c) => `[${c.textContent}${c.classList.contains('chip-overdue') ? '!' : c.classList.contains('chip-today') ? '*' : ''}]`);
      return [layer.querySelector('.chip-words').textContent, ...chips].join(' ');
    }));
}

test('tokens show as chips, the raw text while editing, and a tag chip filters by its tag', async () => {
  const today = local_day();
  const o = await open({
    state: {
      tasks: [
        T('a', `Book the ferry due:${today}T09:30 #travel/boat`),
        T('b', `(A) Pay rent due:${add_to_day(today, -1, 'd')} rec:+1m`),
        T('c', 'Hotel #travel @phone'),
        T('d', 'Plain words due:2026-02-30'),
        T('e', `Old bill due:${add_to_day(today, -3, 'd')}`, { done: true }),
      ],
    },
  });
  const { page } = o;
  await page.keyboard.press('Escape'); // the first task selected, not edited
  assert.deepEqual(await shown(page), [
    'Book the ferry [Today 09:30*] [#travel/boat]',
    'Pay rent [A] [Yesterday!] [Every month]',
    'Hotel [#travel] [@phone]',
    'Plain words due:2026-02-30',
    `Old bill [${day_label(add_to_day(today, -3, 'd'), today)}]`, // done: not overdue
  ]);
  // The field's own text does not show beneath the chips.
  const field_colour = await page.evaluate(() => getComputedStyle(document.querySelector('.row.with-chips .text')).color);
  assert.equal(field_colour, 'rgba(0, 0, 0, 0)');

  // Editing shows the raw text, leaving shows the chips again.
  await click_task(page, `Book the ferry due:${today}T09:30 #travel/boat`);
  assert.equal((await shown(page))[0], `Book the ferry due:${today}T09:30 #travel/boat`);
  await page.keyboard.press('End');
  await page.keyboard.type(' now');
  await page.keyboard.press('Escape');
  assert.equal((await saved(page)).tasks[0].text, `Book the ferry due:${today}T09:30 #travel/boat now`);
  assert.equal((await shown(page))[0], 'Book the ferry now [Today 09:30*] [#travel/boat]');

  // A tag chip filters by its tag; nested tags are found by their parent.
  await page.click('.row:not([hidden]) .chip-tag >> text="#travel"');
  assert.equal(await page.inputValue('#filter'), '#travel');
  assert.deepEqual(await rows(page), [`Book the ferry due:${today}T09:30 #travel/boat now@1`, 'Hotel #travel @phone@1']);
  assert.equal(await page.textContent('#filter-count'), '2 matches');

  // The query language in the field.
  await page.fill('#filter', 'due:overdue');
  assert.deepEqual(await rows(page), [`(A) Pay rent due:${add_to_day(today, -1, 'd')} rec:+1m@1`]);
  await page.fill('#filter', '#travel -hotel');
  assert.deepEqual(await rows(page), [`Book the ferry due:${today}T09:30 #travel/boat now@1`]);
  await clean(o);
});
