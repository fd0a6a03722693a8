// Reading the page under test: rows in screen order, the saved tree.

export const T = (id, text, { done = false, progress = 0, collapsed = false } = {}, children = []) =>
  ({ id, text, done, progress, created_at: 1000, collapsed, children });

// The rows drawn, top to bottom, as "text@depth" (with "+" for done), once
// the list has followed what the filter field holds.
export async function rows(page) {
  await page.waitForFunction(() => !document.querySelector('#filter[data-pending]'));
  return page.evaluate(() => [...document.querySelectorAll('#list .row:not([hidden])')]
    .map((el) => ({ y: new DOMMatrixReadOnly(getComputedStyle(el).transform).m42, el }))
    .sort((a, b) => a.y - b.y)
    .map(({ el }) => `${el.classList.contains('done') ? '+' : ''}${el.querySelector('.text').value}@${el.getAttribute('aria-level')}`));
}

export async function saved(page) {
  await page.waitForFunction(() => document.getElementById('save-state').textContent === 'Saved');
  return page.evaluate(() => window.__fake.state);
}

// The saved tree in short, in the outline notation with every mark:
// "a(b,+c%40)" (support/outline.js).
export { outline_of as outline } from './outline.js';

export function focused_text(page) {
  return page.evaluate(() => {
    const a = document.activeElement;
    return a && a.classList.contains('text') ? a.value : null;
  });
}

// Clicks into the text of the shown task whose text is `text`.
export async function click_task(page, text) {
  const box = await page.evaluate((t) => {
    const input = [...document.querySelectorAll('#list .row:not([hidden]) .text')].find((i) => i.value === t);
    const r = input.getBoundingClientRect();
    return { x: r.x + 20, y: r.y + r.height / 2 };
  }, text);
  await page.mouse.click(box.x, box.y);
}
