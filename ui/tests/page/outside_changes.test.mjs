// Changes made to the checklist's file elsewhere: shown while the page is
// idle without losing the cursor or the text being typed, merged states taken
// from saves, renames followed, deletions said plainly.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { page_session } from '../support/session.mjs';
import { T, rows, saved, outline, focused_text, click_task } from '../support/page_helpers.mjs';

const { open, clean } = page_session();

const caret = (page) => page.evaluate(() => document.activeElement.selectionStart);
const last_save = (page) => page.evaluate(() => window.__fake.saves.at(-1));
const alert_text = (page) => page.evaluate(() => {
  const alert = document.getElementById('alert');
  return alert.hidden ? null : alert.textContent;
});
const wait_for_row = (page, text) => page.waitForFunction(
  (t) => [...document.querySelectorAll('#list .row .text')].some((i) => i.value === t), text);

test('a change made elsewhere shows while idle; the cursor and the caret stay', async () => {
  const o = await open({ state: { tasks: [T('a', 'alpha'), T('b', 'beta')] } });
  const { page } = o;
  await click_task(page, 'beta');
  await page.keyboard.press('End');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');

  await page.evaluate(() => window.__fake.outside((state) => {
    state.tasks.unshift({ id: 'n', text: 'new first', done: false, progress: 0, created_at: 1, collapsed: false, children: [] });
    return state;
  }));
  await wait_for_row(page, 'new first');
  assert.deepEqual(await rows(page), ['new first@1', 'alpha@1', 'beta@1']);
  assert.equal(await focused_text(page), 'beta', 'the cursor stays on its task');
  assert.equal(await caret(page), 2, 'and the caret where it was');

  // Typing goes on where it was, and the save rests on the state taken: it
  // carries only the change, from the tree the program handed out.
  const calls_before = await page.evaluate(() => window.__fake.calls.length);
  const handed_out = await page.evaluate(() => window.__fake.revision);
  await page.keyboard.type('X');
  assert.equal(outline((await saved(page)).tasks), 'new first,alpha,beXta');
  assert.deepEqual(await page.evaluate((n) => window.__fake.calls.slice(n).map(([op]) => op), calls_before),
                   ['save_changes']);
  assert.equal((await last_save(page)).baseRevision, handed_out);
  const answered = await page.evaluate(() => window.__fake.held_revision);
  await page.keyboard.type('Y');
  await saved(page);
  assert.equal((await last_save(page)).baseRevision, answered,
               'later saves name the tree the page\'s own save left the program holding');
  await clean(o);
});

test('a save that merged brings the merged checklist, the page\'s later typing replayed onto it', async () => {
  const o = await open({ state: { tasks: [T('a', 'alpha')] } });
  const { page } = o;
  await page.evaluate(() => {
    window.__fake.merge_on_save = (state) => {
      window.__fake.merge_on_save = null; // once
      state.tasks.push({ id: 'o', text: 'theirs', done: false, progress: 0, created_at: 1, collapsed: false, children: [] });
      return state;
    };
  });
  await page.keyboard.type('!');
  await wait_for_row(page, 'theirs');
  assert.deepEqual(await rows(page), ['alpha!@1', 'theirs@1']);
  assert.equal(await focused_text(page), 'alpha!');

  // A merge that comes back while the page has newer typing is taken with
  // that typing replayed onto it, which then goes as changes against it:
  // no whole state goes, and no answer carries one.
  await page.evaluate(() => { window.__fake.hold_saves = true; });
  await page.keyboard.type('1');
  await page.waitForFunction(() => window.__fake.held.length === 1);
  await page.evaluate(() => {
    window.__fake.merge_on_save = (state) => {
      window.__fake.merge_on_save = null; // once
      state.tasks.push({ id: 'p', text: 'more', done: false, progress: 0, created_at: 1, collapsed: false, children: [] });
      return state;
    };
  });
  await page.keyboard.type('2');
  const calls = await page.evaluate(() => window.__fake.calls.length);
  await page.evaluate(() => window.__fake.release_saves());
  await wait_for_row(page, 'more');
  assert.equal(await focused_text(page), 'alpha!12', 'nothing typed was thrown away');
  await page.keyboard.type('3');
  const state = await saved(page);
  assert.deepEqual(state.tasks.map((t) => t.text), ['alpha!123', 'theirs', 'more']);
  const later = await page.evaluate((n) => window.__fake.calls.slice(n).map((c) => c[0]), calls);
  assert.ok(later.length >= 2 && later.every((c) => c === 'save_changes'), later.join(', '));
  await clean(o);
});

test('renamed elsewhere: the page follows the new name; deleted: it says so and keeps the list', async () => {
  const o = await open({ state: { checklistName: 'Plan', documentPath: '/home/user/Checklists/Plan.tkwl', tasks: [T('a', 'alpha')] } });
  const { page } = o;
  await page.evaluate(() => window.__fake.outside((state) => Object.assign(state, {
    checklistName: 'Trip', documentPath: '/home/user/Checklists/Trip.tkwl',
  }), { change: 'moved' }));
  await page.waitForFunction(() => document.getElementById('name').textContent === 'Trip');
  await page.keyboard.type('!');
  assert.equal((await saved(page)).documentPath, '/home/user/Checklists/Trip.tkwl');

  const said = '"Trip.tkwl" was deleted elsewhere. This window keeps what it shows and writes the file again at your next change.';
  await page.evaluate((notice) => window.__fake.outside(null, { change: 'deleted', notice }), said);
  assert.equal(await alert_text(page), said);
  assert.deepEqual(await rows(page), ['alpha!@1']);
  assert.equal(await page.textContent('#save-state'), 'Deleted elsewhere', 'not "Saved": the file is gone');
  assert.equal(await page.evaluate(() => window.__fake.calls.filter(([op]) => op === 'refresh_state').length), 1);
  await page.keyboard.press('Escape');
  assert.equal(await page.isHidden('#alert'), true, 'dismissed');
  assert.equal(await page.textContent('#save-state'), 'Deleted elsewhere', 'still the truth');
  await page.keyboard.type('?');   // the next change writes the file again
  assert.equal((await saved(page)).tasks[0].text, 'alpha!?');
  assert.equal(await page.textContent('#save-state'), 'Saved');
  await clean(o);
});

test('a rename elsewhere learned from a save shows once the page has nothing newer', async () => {
  const o = await open({ state: { checklistName: 'Plan', documentPath: '/home/user/Checklists/Plan.tkwl', tasks: [T('a', 'alpha')] } });
  const { page } = o;
  // Every save lands in the renamed file and is answered with its state.
  await page.evaluate(() => {
    window.__fake.merge_on_save = (state) => Object.assign(state, {
      checklistName: 'Trip', documentPath: '/home/user/Checklists/Trip.tkwl',
    });
    window.__fake.hold_saves = true;
  });
  await page.keyboard.type('1');
  await page.waitForFunction(() => window.__fake.held.length === 1);
  await page.keyboard.type('2'); // typed on: the first answer is not taken
  await page.evaluate(() => window.__fake.release_saves());
  await page.waitForFunction(() => document.getElementById('name').textContent === 'Trip');
  assert.equal(await page.evaluate(() => document.getElementById('copy-note').textContent),
               'Renamed elsewhere: now “Trip”.');
  assert.equal(await focused_text(page), 'alpha12', 'nothing typed was thrown away');
  // Only the save sent before the page heard named the old file.
  assert.deepEqual(await page.evaluate(() => window.__fake.wrong_paths.splice(0)),
                   ['/home/user/Checklists/Plan.tkwl']);
  await page.evaluate(() => { window.__fake.merge_on_save = null; });
  await page.keyboard.type('3');
  assert.equal((await saved(page)).documentPath, '/home/user/Checklists/Trip.tkwl');
  await clean(o);
});

test('a read-only checklist emptied elsewhere shows no blank task to type into', async () => {
  const o = await open({
    state: { tasks: [T('a', 'alpha')] },
    document_status: { readOnly: true, message: 'This checklist is read-only.' },
  });
  const { page } = o;
  await page.evaluate(() => window.__fake.outside((state) => Object.assign(state, { tasks: [] })));
  await page.waitForFunction(() => window.__fake.calls.some(([op]) => op === 'refresh_state'));
  await page.waitForFunction(() => [...document.querySelectorAll('#list .row')].every((row) => row.hidden));
  assert.deepEqual(await rows(page), []);
  await clean(o);
});

test('the task being typed in, deleted elsewhere, is kept: the keys never go into another task', async () => {
  const o = await open({ state: { tasks: [T('a', 'Tomatoes'), T('b', 'Coffee beans x6')] } });
  const { page } = o;
  await click_task(page, 'Tomatoes');
  await page.keyboard.press('End');
  await page.keyboard.type(' ripe');
  await saved(page);

  await page.evaluate(() => window.__fake.outside((state) => {
    state.tasks = state.tasks.filter((t) => t.id !== 'a');
    return state;
  }));
  await page.waitForFunction(() => document.getElementById('copy-note').textContent
    === 'The task you were typing in was deleted elsewhere; it is kept. Ctrl+Z deletes it.');
  await page.keyboard.type('zz');
  await page.waitForFunction(() => window.__fake.state.tasks.some((t) => t.text === 'Tomatoes ripezz'));
  assert.deepEqual(await rows(page), ['Tomatoes ripezz@1', 'Coffee beans x6@1']);
  assert.equal(outline((await saved(page)).tasks), 'Tomatoes ripezz,Coffee beans x6');
  await clean(o);
});
