// Zooming into a branch: its subtasks alone under a breadcrumb, the ways
// back out, the zoom remembered per checklist in browser storage, and the
// list's tools working inside it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { page_session } from '../support/session.mjs';
import { T, rows, saved, outline, focused_text } from '../support/page_helpers.mjs';

const { open, clean } = page_session();

// The breadcrumb as "Checklist > trip > [docs]", or null when not zoomed.
const crumbs = (page) => page.evaluate(() => {
  const nav = document.getElementById('crumbs');
  if (nav.hidden) return null;
  return [...nav.querySelectorAll('li')].map((li) => (li.querySelector('button') ? li.textContent : `[${li.textContent}]`)).join(' > ');
});
const status = (page) => page.evaluate(() => `${document.getElementById('status-counts').textContent}, ` +
  document.getElementById('status-progress').textContent);
const saves = (page) => page.evaluate(() => window.__fake.saves.length);

const TRIP = [
  T('t', 'trip', { collapsed: true }, [
    T('d', 'docs', {}, [T('p', 'passport'), T('v', 'visa', { done: true })]),
    T('b', 'bags', {}, [T('s', 'socks')]),
  ]),
  T('h', 'home', {}, [T('w', 'plants')]),
];

test('zoom in and out from the keyboard and the breadcrumb; remembered, never saved', async () => {
  const o = await open({ state: { checklistName: 'Holiday', tasks: TRIP } });
  const { page } = o;
  await page.keyboard.press('Alt+ArrowRight');
  assert.deepEqual(await rows(page), ['docs@1', 'passport@2', '+visa@2', 'bags@1', 'socks@2'],
                   'a collapsed task shows its subtasks when zoomed into');
  assert.equal(await crumbs(page), 'Holiday > [trip]');
  assert.equal(await focused_text(page), 'docs');
  // docs half done counts 50: (50 + 0 + 100 + 0 + 0) / 5
  assert.equal(await status(page), '1/5 done, 30% overall', 'the counts are the branch\'s');
  await page.keyboard.press('Control+]');
  assert.deepEqual(await rows(page), ['passport@1', '+visa@1']);
  assert.equal(await crumbs(page), 'Holiday > trip > [docs]');
  assert.equal(await saves(page), 0, 'zooming changes nothing in the file');

  // Another run of the same checklist opens where it was.
  await page.reload();
  await page.waitForSelector('html[data-ready="true"]');
  assert.deepEqual(await rows(page), ['passport@1', '+visa@1']);
  assert.equal(await crumbs(page), 'Holiday > trip > [docs]');

  await page.keyboard.press('Escape');      // stop typing
  await page.keyboard.press('Escape');      // out one level, onto the branch left
  assert.equal(await crumbs(page), 'Holiday > [trip]');
  assert.equal(await page.evaluate(() => document.activeElement.querySelector('.text').value), 'docs');
  await page.keyboard.press('Alt+ArrowLeft');
  assert.equal(await crumbs(page), null);
  assert.deepEqual(await rows(page), ['trip@1', 'home@1', 'plants@2'], 'out at the top, folding as it was');
  await page.keyboard.press('Alt+ArrowLeft');
  assert.equal(await crumbs(page), null, 'at the top Alt+Left does nothing more');

  // The breadcrumb: any ancestor, or the whole checklist, with a click.
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Control+]');   // plants has no subtasks yet
  assert.equal(await crumbs(page), 'Holiday > home > [plants]');
  assert.equal(await page.textContent('#empty-text'), 'No subtasks yet.');
  await page.keyboard.type('water');        // typing starts its first subtask
  await page.keyboard.press('Enter');
  await page.keyboard.type('feed');
  assert.equal(outline((await saved(page)).tasks), 'trip^(docs(passport,+visa),bags(socks)),home(plants(water,feed))');
  await page.click('#crumbs button >> text=home');
  assert.equal(await crumbs(page), 'Holiday > [home]');
  assert.equal(await focused_text(page), 'plants');
  await page.click('#crumbs button >> text=Holiday');
  assert.equal(await crumbs(page), null);
  assert.equal((await saved(page)).tasks.length, 2);
  await clean(o);
});

test('inside a zoom: filter, hide done, paste and edits stay in the branch', async () => {
  const o = await open({ state: { tasks: TRIP } });
  const { page } = o;
  await page.keyboard.press('Alt+ArrowRight');      // into trip
  await page.keyboard.press('Control+h');
  assert.deepEqual(await rows(page), ['docs@1', 'passport@2', 'bags@1', 'socks@2']);
  assert.equal(await page.textContent('#hidden-note'), '1 completed task hidden');
  await page.keyboard.press('Control+h');

  await page.keyboard.press('Control+f');
  await page.keyboard.type('o');                    // "home" matches too, but lies outside
  assert.deepEqual(await rows(page), ['docs@1', 'passport@2', 'bags@1', 'socks@2']);
  assert.equal(await page.textContent('#filter-count'), '3 matches');
  await page.keyboard.press('Escape');

  // Out of the branch it cannot go: not by outdenting, not by moving up.
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Control+Shift+ArrowUp');
  assert.deepEqual(await rows(page), ['docs@1', 'passport@2', '+visa@2', 'bags@1', 'socks@2']);
  assert.equal(await saves(page), 0);

  await page.keyboard.press('Control+Shift+.');     // fold all: the branch's own
  assert.equal(outline((await saved(page)).tasks), 'trip^(docs^(passport,+visa),bags^(socks)),home(plants)');
  await page.keyboard.press('Control+Shift+.');

  // A paste after the last task of the branch lands inside it.
  await page.evaluate(() => {
    const input = [...document.querySelectorAll('#list .row:not([hidden]) .text')].find((i) => i.value === 'socks');
    input.focus();
    const dt = new DataTransfer();
    dt.setData('text/plain', '- towel\n- hat');
    input.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
  });
  assert.equal(outline((await saved(page)).tasks), 'trip^(docs(passport,+visa),bags(socks,towel,hat)),home(plants)');
  await page.click('#reset-all');                   // unticks the branch only
  assert.match(await page.textContent('#copy-note'), /^Unticked 1 task/);

  // Undoing the making of the task zoomed into takes the zoom to its parent.
  await page.keyboard.press('Enter');
  await page.keyboard.type('sunscreen');
  await page.keyboard.press('Alt+ArrowRight');
  assert.equal(await crumbs(page), 'Checklist > trip > bags > [sunscreen]');
  await page.keyboard.press('Control+z');          // the typing
  assert.equal(await crumbs(page), 'Checklist > trip > bags > [Untitled task]');
  await page.keyboard.press('Control+z');          // the task
  assert.equal(await crumbs(page), 'Checklist > trip > [bags]');
  assert.equal(outline((await saved(page)).tasks), 'trip^(docs(passport,visa),bags(socks,towel,hat)),home(plants)');
  await clean(o);
});
