// Every checklist within reach, in headless Chromium against the fake
// bridge: the quick switcher, the search across checklists, and the choice
// offered when a new checklist is given a name already taken.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { page_session } from '../support/session.mjs';
import { T, saved, focused_text, outline } from '../support/page_helpers.mjs';

const { open, clean } = page_session();
const MIN = 60 * 1000;
const at = (name) => `/home/user/Checklists/${name}.tkwl`;

// The choices of the open switcher or search, as shown, and the marked parts.
function choices(page) {
  return page.evaluate(() => [...document.querySelectorAll('.picker:not([hidden]) .picker-option')]
    .map((el) => el.textContent));
}
function chosen(page) {
  return page.evaluate(() => {
    const el = document.querySelector('.picker:not([hidden]) .picker-option[aria-selected="true"]');
    return el ? el.textContent : null;
  });
}
const title_is = (page, title) => page.waitForFunction((t) => document.title === t, title);
const calls = (page, name) => page.evaluate((n) => window.__fake.calls.filter((c) => c[0] === n), name);

function library() {
  const now = Date.now();
  return {
    state: { checklistName: 'Groceries', documentPath: at('Groceries'), documentUpdatedAt: now - 60 * MIN,
             tasks: [T('g1', 'milk')] },
    library: [
      { name: 'Weekly plan', updatedAt: now - 5 * MIN, tasks: [T('w1', 'mon', { done: true }), T('w2', 'tue')] },
      { name: 'Trip', updatedAt: now - 3 * 60 * MIN, tasks: [T('t1', 'passport')] },
      { name: 'Broken', updatedAt: now - 4 * 60 * MIN, unreadable: true },
      { name: 'Far', path: '/media/usb/Far.tkwl', outside: true, tasks: [T('f1', 'far away')] },
    ],
  };
}

test('the switcher: most recent first with counts, found by typing, Enter saves and switches', async () => {
  const o = await open({ ...library(), hold_saves: true });
  const { page } = o;
  assert.equal(await page.title(), 'Groceries - Tickwell');
  await page.keyboard.type(' and bread');          // still being saved when the switch comes
  await page.keyboard.press('Control+o');
  await page.waitForSelector('#switcher .picker-option');
  assert.deepEqual(await choices(page), [
    'Weekly plan1/2 · 5 min ago', 'Trip0/1 · 3 h ago', 'Brokencannot be read · 4 h ago',
    'Groceriesopen · 0/1 · 1 h ago', 'Checklists in the trash…', 'Open file…',
  ]);
  assert.equal(await chosen(page), 'Weekly plan1/2 · 5 min ago', 'Enter goes to the one used before');
  await page.keyboard.type('trp');
  assert.deepEqual(await choices(page), ['Trip0/1 · 3 h ago', "Create 'trp'", 'Checklists in the trash…', 'Open file…']);
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#switcher mark')].map((m) => m.textContent)),
    ['Tr', 'p']);
  await page.keyboard.press('Enter');
  await page.waitForSelector('#list[inert]');      // waiting for the save
  assert.deepEqual(await calls(page, 'open_checklist'), [], 'no switch before the last change is saved');
  await page.evaluate(() => window.__fake.release_saves());
  await title_is(page, 'Trip - Tickwell');
  assert.equal(await page.isHidden('#switcher'), true);
  assert.equal(await focused_text(page), 'passport', 'the keyboard is in the checklist opened');
  assert.equal(await page.evaluate((p) => window.__fake.files.get(p).tasks[0].text, at('Groceries')), 'milk and bread');
  await page.keyboard.type(' and visa');
  const state = await saved(page);
  assert.equal(state.documentPath, at('Trip'));
  assert.equal(state.tasks[0].text, 'passport and visa');

  // Escape closes it and gives the keyboard back.
  await page.keyboard.press('Control+o');
  await page.waitForSelector('#switcher .picker-option');
  await page.keyboard.press('Escape');
  assert.equal(await page.isHidden('#switcher'), true);
  assert.equal(await page.evaluate(() => document.activeElement.closest('.row') !== null), true);
  await clean(o);
});

test('the switcher makes, renames, moves to the trash, opens a file, and says why one cannot open', async () => {
  const o = await open(library());
  const { page } = o;
  const switcher = async (query) => {
    await page.keyboard.press('Control+o');
    await page.waitForSelector('#switcher .picker-option');
    if (query) await page.keyboard.type(query);
  };

  await switcher('Camping');
  assert.equal(await chosen(page), "Create 'Camping'");
  await page.keyboard.press('Enter');
  await title_is(page, 'Camping - Tickwell');
  assert.deepEqual(await calls(page, 'create_checklist'), [['create_checklist', 'Camping']]);

  // Another checklist goes to the trash; the list stays open without it.
  await switcher('trip');
  await page.keyboard.press('Control+Delete');
  await page.waitForFunction(() => document.getElementById('copy-note').textContent === 'Moved “Trip” to the trash Undo');
  await page.waitForFunction(() => ![...document.querySelectorAll('#switcher .picker-option')].some((e) => e.textContent.startsWith('Trip')));
  assert.deepEqual(await page.evaluate(() => window.__fake.trash), [at('Trip')]);
  assert.equal(await page.title(), 'Camping - Tickwell');
  await page.keyboard.press('Escape');

  // The open one goes: the most recently changed other one is shown.
  await switcher('camping');
  await page.keyboard.press('Control+Delete');
  await title_is(page, 'Weekly plan - Tickwell');
  assert.equal(await page.textContent('#copy-note'), 'Moved “Camping” to the trash Undo');
  assert.deepEqual(await page.evaluate(() => window.__fake.trash), [at('Trip'), at('Camping')]);

  // F2 renames the one chosen, opening it first.
  await switcher('groc');
  await page.keyboard.press('F2');
  await title_is(page, 'Groceries - Tickwell');
  await page.waitForSelector('#name-form:not([hidden])');
  assert.equal(await page.inputValue('#name-input'), 'Groceries');
  await page.keyboard.type('Food');
  await page.keyboard.press('Enter');
  await title_is(page, 'Food - Tickwell');

  // "Open file…": a cancelled chooser changes nothing; a chosen file opens.
  await switcher('');
  await page.keyboard.press('ArrowUp');              // round to the last choice
  assert.equal(await chosen(page), 'Open file…');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.__fake.calls.some((c) => c[0] === 'choose_checklist_file'));
  await page.evaluate(() => { window.__fake.chosen_file = '/media/usb/Far.tkwl'; });
  assert.equal(await page.title(), 'Food - Tickwell');
  await switcher('open file');
  await page.click('#switcher .picker-option:last-child');
  await title_is(page, 'Far - Tickwell');

  // A checklist that cannot be read says so, naming the file.
  await switcher('broken');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => /cannot be read/.test(document.getElementById('alert').textContent));
  assert.match(await page.textContent('#alert'), /Broken\.tkwl/);
  assert.equal(await page.title(), 'Far - Tickwell');
  await clean(o);
});

test('Enter typed before the list or the tasks found have come takes what comes', async () => {
  const o = await open({ ...library(), list_delay_ms: 300 });
  const { page } = o;
  await page.keyboard.press('Control+o');
  await page.keyboard.type('trip');
  await page.keyboard.press('Enter');
  await title_is(page, 'Trip - Tickwell');
  await page.keyboard.press('Control+Shift+F');
  await page.keyboard.type('mon');
  await page.keyboard.press('Enter');
  await title_is(page, 'Weekly plan - Tickwell');
  assert.equal(await focused_text(page), null, 'the task found is selected');
  assert.equal(await page.evaluate(() => document.activeElement.querySelector('.text').value), 'mon');
  await clean(o);
});

test('search across checklists: grouped, marked, and Enter shows the task with its ancestors expanded', async () => {
  const config = library();
  config.library.push({
    name: 'Home', updatedAt: Date.now() - 30 * MIN, tasks: [
      T('h1', 'Kitchen', { collapsed: true }, [T('h2', 'Shelf', { collapsed: true }, [T('h3', 'Buy MILK powder')])]),
      T('h4', 'Große Straße fegen'),
    ],
  });
  const o = await open(config);
  const { page } = o;
  await page.keyboard.press('Control+Shift+F');
  await page.waitForSelector('#search:not([hidden])');
  await page.keyboard.type('milk');
  // The tasks found for "milk" (those for "m" or "mi" may show first on a busy machine).
  await page.waitForFunction(() => document.querySelectorAll('#search .picker-option').length === 2 &&
    [...document.querySelectorAll('#search mark')].every((m) => m.textContent.length === 4));
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#search-list > *')]
    .map((el) => (el.classList.contains('picker-heading') ? `# ${el.textContent}` : el.textContent))),
  ['# Home', 'Buy MILK powder', '# Groceries', 'milk']);
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#search mark')].map((m) => m.textContent)),
    ['MILK', 'milk']);

  await page.keyboard.press('Enter');
  await title_is(page, 'Home - Tickwell');
  await page.waitForFunction(() => document.activeElement.closest('.row')?.querySelector('.text').value === 'Buy MILK powder');
  const state = await saved(page);
  assert.equal(state.tasks[0].collapsed, false, 'its ancestors are expanded');
  assert.equal(state.tasks[0].children[0].collapsed, false);

  // Case folded as the program folds it; Escape leaves the search as it was.
  await page.keyboard.press('Control+Shift+F');
  assert.equal(await page.inputValue('#search-input'), 'milk', 'the last search, ready to type over');
  await page.keyboard.type('STRASSE');
  // The task found for the whole word, marked where it holds it (the same task found for
  // "STRA", marked "Stra", may show first on a busy machine).
  await page.waitForFunction(() => [...document.querySelectorAll('#search .picker-option')].some((e) => e.textContent === 'Große Straße fegen') &&
    [...document.querySelectorAll('#search mark')].map((m) => m.textContent).join('|') === 'Straße');
  await page.keyboard.type('xyz');
  await page.waitForFunction(() => document.querySelector('#search-list').textContent === 'No task holds this');
  await page.keyboard.press('Escape');
  assert.equal(await page.isHidden('#search'), true);
  assert.equal(await page.title(), 'Home - Tickwell');
  await clean(o);
});

test('one search runs at a time, keys typed meanwhile searched together; the list shows the first 100', async () => {
  const config = library();
  config.library.push({ name: 'Forms', tasks: Array.from({ length: 150 }, (_, i) => T(`f${i}`, `passport form ${i}`)) });
  const o = await open({ ...config, hold_searches: true });
  const { page } = o;
  await page.keyboard.press('Control+Shift+F');
  await page.keyboard.type('p');
  await page.waitForFunction(() => window.__fake.held_searches.length === 1);
  await page.keyboard.type('ass');
  assert.deepEqual(await calls(page, 'search_checklists'), [['search_checklists', 'p']]);
  await page.evaluate(() => window.__fake.release_searches());
  await page.waitForSelector('#search .picker-option');
  assert.deepEqual(await calls(page, 'search_checklists'), [['search_checklists', 'p'], ['search_checklists', 'pass']]);
  assert.equal((await choices(page)).length, 100);
  assert.equal(await page.evaluate(() => document.querySelector('#search-list').lastElementChild.textContent),
    'The first 100 of 151: type more to narrow the search');
  await page.keyboard.type('port form 149');
  await page.waitForFunction(() => document.querySelectorAll('#search .picker-option').length === 1);
  assert.deepEqual(await choices(page), ['passport form 149']);
  await clean(o);
});

test('a new checklist named as one that exists offers to open that one instead', async () => {
  const o = await open({ ...library(), existing_names: ['Weekly groceries'] });
  const { page } = o;
  const new_checklist = async (name) => {
    await page.keyboard.press('Control+n');
    await page.keyboard.press('Control+a');
    await page.keyboard.type(name);
    await page.keyboard.press('Enter');
  };
  await new_checklist('weekly   Groceries');
  await page.waitForSelector('#choice:not([hidden])');
  assert.equal(await page.textContent('#choice-text'), "A checklist named 'Weekly groceries' already exists.");
  await page.keyboard.press('Enter');             // the first answer: open it
  await title_is(page, 'Weekly groceries - Tickwell');

  await new_checklist('trip');
  await page.waitForSelector('#choice:not([hidden])');
  await page.keyboard.press('Escape');            // neither
  assert.equal(await page.isHidden('#choice'), true);
  assert.equal(await page.title(), 'Weekly groceries - Tickwell');

  await new_checklist('Trip');
  await page.waitForSelector('#choice:not([hidden])');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');             // a numbered one beside it
  await title_is(page, 'Trip 1 - Tickwell');
  assert.deepEqual(await calls(page, 'create_checklist'), [['create_checklist', 'Trip']]);
  assert.equal(await focused_text(page), '', 'the new checklist starts in its first task');

  // The shortcuts panel lists the new keys from the same table.
  await page.keyboard.press('F1');
  const panel = await page.textContent('#shortcuts');
  for (const combo of ['Ctrl+O', 'Ctrl+M', 'Ctrl+Shift+F', 'Ctrl+Delete', 'Ctrl+Shift+M']) {
    assert.ok(panel.includes(combo), `panel lists ${combo}`);
  }
  assert.equal(await page.textContent('#switcher-keys'), 'Enter opens · F2 renames · Ctrl+Delete moves to the trash · Ctrl+D duplicates · Ctrl+T uses as template · Escape closes');
  await clean(o);
});

test('the agenda lists dated tasks of every checklist by day; Space ticks, Enter opens at the task', async () => {
  const o = await open({
    state: { checklistName: 'Home', documentPath: at('Home'), tasks: [T('r', 'Rent due:2000-01-05'), T('n', 'No day')] },
    library: [{ name: 'Work', tasks: [T('p', 'Plan', {}, [T('w', 'Report due:2999-01-01')])] }],
  });
  const { page } = o;
  const agenda = () => page.evaluate(() => [...document.querySelectorAll('#agenda-list > *')].map((el) => el.textContent));
  await page.keyboard.press('Escape');
  await page.keyboard.press('Control+Shift+A');
  await page.waitForFunction(() => document.querySelectorAll('#agenda-list .picker-option').length === 2);
  const listed = await agenda();
  assert.equal(listed[0], 'Overdue');
  assert.match(listed[1], /^Rent due:2000-01-05.*Home$/);
  assert.equal(listed[2], 'Later');
  assert.match(listed[3], /^Report due:2999-01-01.*Work › Plan$/);

  // Space ticks the chosen task of the checklist shown, in the page.
  await page.keyboard.press('Space');
  assert.equal(outline((await saved(page)).tasks), '+Rent due:2000-01-05,No day');
  await page.waitForFunction(() => document.querySelectorAll('#agenda-list .picker-option').length === 1);

  // Enter opens the other checklist at its task.
  await page.keyboard.press('Enter');
  await title_is(page, 'Work - Tickwell');
  assert.equal(await page.evaluate(() => document.getElementById('agenda').hidden), true);
  assert.equal(await page.evaluate(() => document.activeElement.querySelector('.text').value), 'Report due:2999-01-01',
               'the task is selected, its parent expanded');
  await clean(o);
});

test('a reminder activated shows its task: its checklist opened, the task selected', async () => {
  const config = library();
  config.library[1].tasks = [T('t0', 'Plan', { collapsed: true }, [T('t1', 'passport'), T('t2', 'Check in online')])];
  const o = await open(config);
  const { page } = o;
  await page.evaluate((path) => window.__fake.outside(null, { reveal: { path, id: 't2' } }), at('Trip'));
  await title_is(page, 'Trip - Tickwell');
  await page.waitForFunction(() => document.querySelector('#list .row.cursor .text')?.value === 'Check in online');
  // In the checklist already open, the task is selected there.
  await page.evaluate((path) => window.__fake.outside(null, { reveal: { path, id: 't1' } }), at('Trip'));
  await page.waitForFunction(() => document.querySelector('#list .row.cursor .text')?.value === 'passport');
  assert.equal(await page.title(), 'Trip - Tickwell');
  await clean(o);
});
