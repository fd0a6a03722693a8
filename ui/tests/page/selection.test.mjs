// Several tasks selected together, the clipboard's exact tasks, notes,
// duplicating, sorting and done tasks shown last, from the keyboard and the
// mouse.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { page_session } from '../support/session.mjs';
import { T, rows, saved, outline, focused_text, click_task } from '../support/page_helpers.mjs';

const { open, clean } = page_session();

// The texts of the rows shown selected, top to bottom, and whether a caret
// is anywhere (a task's text focused).
function selection(page) {
  return page.evaluate(() => ({
    selected: [...document.querySelectorAll('#list .row.selected:not([hidden])')]
      .sort((a, b) => a.getBoundingClientRect().top - b.getBoundingClientRect().top)
      .map((el) => el.querySelector('.text').value),
    caret: !!(document.activeElement && document.activeElement.classList.contains('text')),
    editing: [...document.querySelectorAll('#list .row.editing')].map((el) => el.querySelector('.text').value),
  }));
}

test('Shift+Down selects a run that ticks, indents, moves and deletes as one step each; Escape clears it', async () => {
  const o = await open({ state: { tasks: ['a', 'b', 'c', 'd', 'e'].map((t) => T(t, t)) } });
  const { page } = o;
  assert.deepEqual(await selection(page), { selected: [], caret: true, editing: ['a'] }, 'editing the first task');
  await page.keyboard.press('Shift+ArrowDown');
  await page.keyboard.press('Shift+ArrowDown');
  assert.deepEqual(await selection(page), { selected: ['a', 'b', 'c'], caret: false, editing: [] });
  await page.keyboard.press('Space');
  assert.equal(outline((await saved(page)).tasks), '+a,+b,+c,d,e');
  await page.keyboard.press('Control+z');
  assert.equal(outline((await saved(page)).tasks), 'a,b,c,d,e', 'one step to undo');

  // Down then Shift+Up from d: the run c..d, indented under b, moved down.
  await page.keyboard.press('Escape');
  assert.deepEqual((await selection(page)).selected, ['c'], 'the cursor\'s task alone');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Shift+ArrowUp');
  assert.deepEqual((await selection(page)).selected, ['c', 'd']);
  await page.keyboard.press('Tab');
  assert.equal(outline((await saved(page)).tasks), 'a,b(c,d),e');
  await page.keyboard.press('Shift+Tab');
  assert.equal(outline((await saved(page)).tasks), 'a,b,c,d,e');
  await page.keyboard.press('Control+Shift+ArrowDown');
  assert.equal(outline((await saved(page)).tasks), 'a,b,e,c,d');
  await page.keyboard.press('Alt+4');
  assert.equal(outline((await saved(page)).tasks), 'a,b,e,c%40,d%40');
  assert.deepEqual((await selection(page)).selected, ['c', 'd'], 'still selected');
  await page.keyboard.press('Delete');
  assert.equal(outline((await saved(page)).tasks), 'a,b,e');
  await page.keyboard.press('Control+z');
  assert.equal(outline((await saved(page)).tasks), 'a,b,e,c%40,d%40');
  await clean(o);
});

test('Ctrl+A selects every task shown; a selected branch counts once; Shift+click extends', async () => {
  const o = await open({ state: { tasks: [T('p', 'p', {}, [T('x', 'x'), T('y', 'y', { done: true })]), T('q', 'q')] } });
  const { page } = o;
  await page.keyboard.press('Escape');
  await page.keyboard.press('Control+a');
  assert.deepEqual((await selection(page)).selected, ['p', 'x', 'y', 'q']);
  await page.keyboard.press('Space');     // p's branch once: ticked with its subtasks, not back and forth
  assert.equal(outline((await saved(page)).tasks), '+p(+x,+y),+q');
  await page.keyboard.press('Space');
  assert.equal(outline((await saved(page)).tasks), 'p(x,y),q', 'all done: all unticked');
  await page.keyboard.press('Control+.');
  assert.equal(outline((await saved(page)).tasks), 'p^(x,y),q');
  await page.keyboard.press('Control+.');

  await click_task(page, 'x');
  const box = await page.evaluate(() => {
    const el = [...document.querySelectorAll('#list .row .text')].find((t) => t.value === 'q');
    const r = el.getBoundingClientRect();
    return { x: r.x + 10, y: r.y + r.height / 2 };
  });
  await page.keyboard.down('Shift');
  await page.mouse.click(box.x, box.y);
  await page.keyboard.up('Shift');
  assert.deepEqual(await selection(page), { selected: ['x', 'y', 'q'], caret: false, editing: [] });
  // The task menu of a selected task acts on them all.
  await page.click('#list .row.selected >> nth=0', { button: 'right', position: { x: 120, y: 10 } });
  await page.click('#menu [data-action="reset_branch"]');
  assert.deepEqual((await selection(page)).selected, ['x', 'y', 'q']);
  assert.equal(outline((await saved(page)).tasks), 'p(x,y),q');
  // Typing leaves the selection for the task typed in.
  await page.keyboard.type('!');
  assert.deepEqual((await selection(page)).selected, []);
  await clean(o);
});

test('cut, copy and paste carry the exact tasks; a paste gives new ids only where taken', async () => {
  const o = await open({ state: { tasks: [
    T('a', 'a', { progress: 30 }), T('b', 'b', { collapsed: true }, [T('c', 'c', { done: true })]), T('d', 'd'),
  ] } });
  const { page } = o;
  // Listens for the next copy, keeping every form the page put on it.
  const next_copy = () => page.evaluate(() => {
    window.__forms = null;
    window.addEventListener('copy', (e) => {
      window.__forms = Object.fromEntries(e.clipboardData.types.map((t) => [t, e.clipboardData.getData(t)]));
    }, { once: true });
  });
  const paste = (forms) => page.evaluate((f) => {
    const dt = new DataTransfer();
    for (const [type, text] of Object.entries(f)) dt.setData(type, text);
    document.activeElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
  }, forms);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Shift+ArrowDown');
  await next_copy();
  await page.keyboard.press('Control+c');
  const forms = await page.waitForFunction(() => window.__forms).then((h) => h.jsonValue());
  assert.equal(forms['text/plain'], '- [ ] a (30%)\n- [x] b\n  - [x] c\n');
  assert.match(forms['text/html'], /data-tickwell-tasks="/);

  await page.keyboard.press('End');
  await paste(forms);
  const after = (await saved(page)).tasks;
  assert.equal(outline(after), 'a%30,b^(+c),d,a%30,b^(+c)', 'progress, ticks and folding as they were');
  const pasted = after.slice(3);
  assert.ok(pasted.every((t) => t.created_at === 1000), 'creation times kept');
  assert.ok(!['a', 'b'].includes(pasted[0].id) && !['a', 'b'].includes(pasted[1].id), 'ids taken get new ones');
  assert.equal(pasted[1].children[0].id === 'c', false);
  assert.deepEqual((await selection(page)).selected, ['a', 'b'], 'the tasks pasted are selected');

  // Cut takes them out; pasted into another place they keep their ids.
  await page.keyboard.press('Home');
  await page.keyboard.press('Shift+ArrowDown');
  await next_copy();
  await page.keyboard.press('Control+x');
  const cut = await page.waitForFunction(() => window.__forms).then((h) => h.jsonValue());
  assert.equal(outline((await saved(page)).tasks), 'd,a%30,b^(+c)');
  await page.keyboard.press('End');
  await paste(cut);
  const moved = (await saved(page)).tasks;
  assert.equal(outline(moved), 'd,a%30,b^(+c),a%30,b^(+c)');
  assert.deepEqual([moved[3].id, moved[4].id, moved[4].children[0].id], ['a', 'b', 'c'], 'ids free again: kept');

  // A plain text copied elsewhere since pastes as Markdown tasks, not the old ones.
  await paste({ ...cut, 'text/plain': 'milk\neggs' });
  assert.equal(outline((await saved(page)).tasks), 'd,a%30,b^(+c),a%30,b^(+c),milk,eggs');

  // Typing: Ctrl+C with text selected is the text's own; with none, the task's.
  await click_task(page, 'd');
  await page.evaluate(() => document.activeElement.setSelectionRange(0, 1));
  await next_copy();
  await page.keyboard.press('Control+c');
  const text = await page.waitForFunction(() => window.__forms).then((h) => h.jsonValue());
  assert.deepEqual(text, {}, 'the engine copies the text selected: the page puts nothing of its own');
  await page.evaluate(() => document.activeElement.setSelectionRange(1, 1));
  await next_copy();
  await page.keyboard.press('Control+c');
  const task = await page.waitForFunction(() => window.__forms).then((h) => h.jsonValue());
  assert.equal(task['text/plain'], '- [ ] d\n');
  await clean(o);
});

test('a note shows under its task, cut to a line with a mark until the task is selected or edited', async () => {
  const o = await open({ state: { tasks: [T('a', 'first'), T('n', 'buy milk\nthe oat one\nfrom the corner shop'), T('z', 'last')] } });
  const { page } = o;
  const shown = () => page.evaluate(() => {
    const row = [...document.querySelectorAll('#list .row')].find((r) => r.querySelector('.text').value.startsWith('buy'));
    const face = row.querySelector('.face');
    return { noted: row.classList.contains('noted'), first: face.querySelector('.first').textContent,
             note: face.querySelector('.note-text').textContent, more: !face.querySelector('.more').hidden,
             lines: Math.round(row.querySelector('.text-box').offsetHeight / parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--line-h'))) };
  });
  assert.deepEqual(await shown(), { noted: true, first: 'buy milk', note: 'the oat one', more: true, lines: 2 });
  await page.keyboard.press('Escape');
  await page.keyboard.press('ArrowDown');
  assert.deepEqual(await shown(), { noted: true, first: 'buy milk', note: 'the oat one\nfrom the corner shop', more: false, lines: 3 },
                   'selected: whole');
  await page.keyboard.press('Enter');
  assert.equal((await shown()).noted, false, 'edited: the text itself, whole');
  assert.equal(await focused_text(page), 'buy milk\nthe oat one\nfrom the corner shop');
  // The filter finds words of a note.
  await page.keyboard.press('Control+f');
  await page.keyboard.type('corner');
  assert.deepEqual(await rows(page), ['buy milk\nthe oat one\nfrom the corner shop@1']);
  await clean(o);
});

test('duplicate, sort and done tasks shown last: the file keeps its order until a sort', async () => {
  const o = await open({ state: { tasks: [
    T('b', 'Banana', { done: true }), T('a', 'apple due:2026-05-02'), T('c', 'Çherry due:2026-01-01', {}, [T('y', 'y'), T('x', 'x')]),
  ] } });
  const { page } = o;
  await page.keyboard.press('Escape');
  await page.keyboard.press('Control+Shift+d');
  assert.deepEqual(await rows(page), ['apple due:2026-05-02@1', 'Çherry due:2026-01-01@1', 'y@2', 'x@2', '+Banana@1']);
  assert.deepEqual(await page.evaluate(() => window.__fake.saves.length), 0, 'the view only: nothing saved');
  await page.reload();
  await page.waitForSelector('html[data-ready="true"]');
  assert.equal((await rows(page))[4], '+Banana@1', 'remembered for the checklist');

  // Sort the whole list A–Z (the first order), one step.
  await page.keyboard.press('Escape');
  await page.keyboard.press('Alt+Shift+S');
  await page.keyboard.press('Enter');
  assert.equal(outline((await saved(page)).tasks, []), 'apple due:2026-05-02,Banana,Çherry due:2026-01-01(x,y)');
  await page.keyboard.press('Control+z');
  assert.equal(outline((await saved(page)).tasks, []), 'Banana,apple due:2026-05-02,Çherry due:2026-01-01(y,x)');
  await page.keyboard.press('Alt+Shift+S');
  await page.keyboard.press('3');            // by due date
  assert.equal(outline((await saved(page)).tasks, []), 'Çherry due:2026-01-01(y,x),apple due:2026-05-02,Banana');

  // Duplicate from the task menu: a copy below itself, new ids.
  await page.keyboard.press('Control+Shift+d');
  await page.keyboard.press('Home');
  await page.keyboard.press('Shift+F10');
  await page.click('#menu [data-action="duplicate"]');
  const tasks = (await saved(page)).tasks;
  assert.equal(outline(tasks, []), 'Çherry due:2026-01-01(y,x),Çherry due:2026-01-01(y,x),apple due:2026-05-02,Banana');
  assert.notEqual(tasks[1].id, tasks[0].id);
  assert.notEqual(tasks[1].children[0].id, 'y');
  await clean(o);
});
