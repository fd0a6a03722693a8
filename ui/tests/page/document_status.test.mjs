// The page in headless Chromium against the fake bridge: what the program
// says about the open checklist (read-only, not a checklist it may write, or
// made in place of one that could not be opened), and messages with long paths.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { page_session } from '../support/session.mjs';
import { T, rows } from '../support/page_helpers.mjs';

const { open, clean } = page_session();

const READ_ONLY = 'This checklist is read-only: /home/user/Checklists/Checklist.tkwl cannot be written (Permission denied).';
const calls_of = (page) => page.evaluate(() => window.__fake.calls.map((c) => c[0]));
const save_state_text = (page) => page.textContent('#save-state');

test('a checklist that cannot be written: said plainly, no edit taken, settings still saved', async () => {
  const o = await open({
    state: { tasks: [T('a', 'Pack', {}, [T('b', 'Socks')])], welcomeHintShown: false },
    document_status: { readOnly: true, message: READ_ONLY },
  });
  const { page } = o;
  assert.equal(await page.textContent('#document-note'), READ_ONLY);
  assert.equal(await page.isVisible('#document-note'), true);
  // The welcome hint's setting is saved on its own.
  await page.waitForFunction(() => window.__fake.settings_saves.length === 1);
  await page.waitForFunction(() => document.getElementById('save-state').textContent === 'Read-only');

  // Every kind of edit, from the keyboard and the mouse: none is taken.
  for (const key of ['x', 'Enter', 'Tab', 'Control+Enter', 'Alt+5', 'Control+Shift+ArrowDown', 'Delete', 'Backspace']) {
    await page.keyboard.press(key);
  }
  await page.click('#list .row .check');
  assert.deepEqual(await rows(page), ['Pack@1', 'Socks@2']);
  assert.equal(await page.isChecked('#list .row .check'), false, 'the box shows the task open');
  assert.match(await page.textContent('#copy-note'), /read-only/);
  assert.equal(await page.isVisible('#reset-all'), false);
  await page.keyboard.press('F2');
  assert.equal(await page.isVisible('#name-form'), false, 'no rename offered');

  // A display setting is saved without the checklist.
  await page.keyboard.press('Control+Shift+L');
  await page.waitForFunction(() => window.__fake.settings_saves.length === 2 &&
    document.getElementById('save-state').textContent === 'Read-only');
  assert.equal(await page.evaluate(() => window.__fake.settings_saves[1].theme), 'dark');
  assert.equal(await page.evaluate(() => window.__fake.state.theme), 'dark');

  const calls = await calls_of(page);
  assert.equal(calls.includes('save_state') || calls.includes('save_changes'), false, calls.join());
  assert.equal(await page.isVisible('#alert'), false, 'no "not saved" alarm');
  await clean(o);
});

test('an empty read-only checklist offers no task to type into; the next writable one does', async () => {
  const o = await open({ state: { tasks: [] }, document_status: { readOnly: true, message: READ_ONLY } });
  const { page } = o;
  assert.deepEqual(await rows(page), []);
  assert.equal(await page.isVisible('#add-task'), false);
  await page.keyboard.type('lost?');
  assert.deepEqual(await rows(page), []);
  assert.equal(await save_state_text(page), 'Read-only');

  // A new checklist is asked about afresh.
  await page.evaluate(() => { window.__fake.status = { readOnly: false, message: '' }; });
  await page.keyboard.press('Control+n');
  await page.keyboard.type('Trip');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('name').textContent === 'Trip');
  assert.equal(await page.isVisible('#document-note'), false);
  await page.keyboard.type('Tickets');
  await page.waitForFunction(() => window.__fake.state.tasks.length === 1 &&
    document.getElementById('save-state').textContent === 'Saved');
  assert.equal(await page.evaluate(() => window.__fake.state.tasks[0].text), 'Tickets');
  await clean(o);
});

test('a file that is not a checklist: the reason shown, and "Save as a new checklist" keeps its tasks', async () => {
  const message = 'Opened read-only: Tickwell will not write /home/user/Checklists/Trip.tkwl, since it is a checklist ' +
    'of format version 2, newer than the version 1 this Tickwell writes.';
  const o = await open({
    state: { checklistName: 'Trip', documentPath: '/home/user/Checklists/Trip.tkwl', tasks: [T('a', 'Pack', {}, [T('b', 'Socks')])] },
    document_status: { readOnly: true, message },
  });
  const { page } = o;
  assert.equal(await page.textContent('#document-note'), message);
  assert.equal(await page.isVisible('#save-as-new'), true);
  await page.keyboard.type('x');
  assert.deepEqual(await rows(page), ['Pack@1', 'Socks@2']);

  await page.click('#save-as-new');
  await page.waitForFunction(() => document.getElementById('name').textContent === 'Trip 1');
  assert.equal(await page.isVisible('#document-note'), false);
  assert.equal(await page.isVisible('#save-as-new'), false);
  assert.deepEqual(await rows(page), ['Pack@1', 'Socks@2']);
  const made = await page.evaluate(() => window.__fake.state.documentPath);
  assert.notEqual(made, '/home/user/Checklists/Trip.tkwl');
  assert.deepEqual(await page.evaluate(() => window.__fake.files.get('/home/user/Checklists/Trip.tkwl').tasks.map((t) => t.text)),
    ['Pack'], 'the file shown before is left as it was');

  // The new checklist takes edits, saved to it.
  await page.keyboard.press('End');
  await page.keyboard.type('!');
  await page.waitForFunction(() => window.__fake.state.tasks[0].text === 'Pack!' &&
    document.getElementById('save-state').textContent === 'Saved');
  assert.equal(await page.evaluate(() => window.__fake.saves.at(-1).documentPath), made);
  await clean(o);
});

test('a checklist made in place of one that could not be opened says so, and takes edits', async () => {
  const message = 'Could not open /home/user/Broken.tkwl: it is not valid JSON (line 1, column 2). ' +
    'A new checklist was made instead.';
  const o = await open({ state: { tasks: [] }, document_status: { readOnly: false, message } });
  const { page } = o;
  assert.equal(await page.textContent('#alert'), message);
  assert.equal(await page.isVisible('#document-note'), false);
  await page.keyboard.type('Start over');
  await page.waitForFunction(() => window.__fake.state.tasks.length === 1);
  await clean(o);
});

test('a message holding a long path wraps inside the window', async () => {
  const path = `/home/user/${'very-long-folder-name-'.repeat(12)}/Checklist.tkwl`;
  const o = await open({ state: { tasks: [T('a', 'Pack')] }, fail_saves: `cannot write ${path}: No space left on device` });
  const { page } = o;
  await page.keyboard.type('!');
  await page.waitForFunction(() => /not saved yet/.test(document.getElementById('alert').textContent));
  const box = await page.evaluate(() => {
    const a = document.getElementById('alert');
    return { right: a.getBoundingClientRect().right, width: innerWidth, overflow: a.scrollWidth - a.clientWidth };
  });
  assert.ok(box.right <= box.width, `the alert ends at ${box.right} of ${box.width}`);
  assert.equal(box.overflow, 0);
  await page.evaluate(() => { window.__fake.fail_saves = null; });
  await page.waitForFunction(() => document.getElementById('save-state').textContent === 'Saved', null, { timeout: 20000 });
  await clean(o);
});
