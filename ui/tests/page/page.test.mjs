// The page in headless Chromium against the fake bridge: keyboard flows,
// saving, settings, safety of shown text, new checklist and rename.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { page_session } from '../support/session.mjs';
import { T, rows, saved, outline, focused_text, click_task } from '../support/page_helpers.mjs';

const { open, clean } = page_session();

test('an empty checklist: type the first task, Enter saves it and opens the next', async () => {
  const t0 = Date.now();
  const o = await open({ state: { tasks: [] } });
  const { page } = o;
  assert.equal(await focused_text(page), '', 'the cursor is in a new first task');
  assert.equal((await page.evaluate(() => window.__fake.saves.length)), 0, 'nothing saved before an edit');
  await page.keyboard.type('Buy milk');
  await page.keyboard.press('Enter');
  assert.equal(await focused_text(page), '', 'the next task is open');
  await page.keyboard.type('Call Sam');
  const state = await saved(page);
  assert.equal(outline(state.tasks), 'Buy milk,Call Sam');
  const [a, b] = state.tasks;
  assert.notEqual(a.id, b.id);
  assert.match(a.id, /^[a-z0-9]{12}$/);
  assert.ok(a.created_at >= t0 - 1000 && a.created_at <= Date.now() + 1000);
  assert.equal(state.documentPath, '/home/user/Checklists/Checklist.tkwl');
  assert.deepEqual(Object.keys(state), ['theme', 'focusMode', 'showShortcuts', 'showStatus', 'statusTheme',
    'welcomeHintShown', 'recentFiles', 'migrationComplete', 'pendingLaunchDocument', 'hasDocument',
    'checklistName', 'documentPath', 'documentCreatedAt', 'documentUpdatedAt', 'tasks']);
  await clean(o);
});

test('structure from the keyboard, with undo and redo of each step', async () => {
  const o = await open({ state: { tasks: [T('a', 'a'), T('b', 'b'), T('c', 'c')] } });
  const { page } = o;
  const k = (key) => page.keyboard.press(key);
  await k('ArrowDown');                 // cursor on b
  await k('Tab');
  assert.equal(outline((await saved(page)).tasks), 'a(b),c');
  await k('ArrowDown');
  await k('Tab');
  await k('Tab');                       // c under b: the first Tab makes it a's child
  assert.equal(outline((await saved(page)).tasks), 'a(b(c))');
  await k('Shift+Tab');
  await k('Shift+Tab');
  assert.equal(outline((await saved(page)).tasks), 'a(b),c');
  await k('Escape');                    // a selected task indents and outdents too
  await k('Tab');
  assert.equal(outline((await saved(page)).tasks), 'a(b,c)');
  await k('Shift+Tab');
  assert.equal(outline((await saved(page)).tasks), 'a(b),c');
  assert.equal(await page.evaluate(() => document.activeElement.classList.contains('row')), true, 'the focus stays on it');
  await k('Enter');
  await k('Control+Shift+ArrowUp');     // c above a
  assert.equal(outline((await saved(page)).tasks), 'c,a(b)');
  await k('Control+Enter');
  assert.equal(outline((await saved(page)).tasks), '+c,a(b)');
  await k('Alt+4');                     // less than 100% unticks
  await k('Alt+=');
  assert.equal(outline((await saved(page)).tasks), 'c%50,a(b)');
  await k('Alt+Shift+0');               // 100% ticks
  assert.equal(outline((await saved(page)).tasks), '+c%100,a(b)');
  await k('Alt+0');
  assert.equal(outline((await saved(page)).tasks), 'c,a(b)');
  await k('Control+Shift+Backspace');   // delete c
  assert.equal(outline((await saved(page)).tasks), 'a(b)');
  assert.equal(await focused_text(page), 'a');

  await k('Control+z');
  assert.equal(outline((await saved(page)).tasks), 'c,a(b)');
  await k('Control+z');
  await k('Control+z');
  assert.equal(outline((await saved(page)).tasks), 'c%50,a(b)');
  await k('Control+Shift+Z');
  await k('Control+y');
  const state = await saved(page);
  assert.equal(outline(state.tasks), 'c,a(b)');
  const ids = (list) => list.flatMap((t) => [`${t.id}@${t.created_at}`, ...ids(t.children)]);
  assert.deepEqual(ids(state.tasks), ['c@1000', 'a@1000', 'b@1000'], 'ids and creation times stay');
  await clean(o);
});

test('Ctrl+Shift+Up and Down at the edge of the siblings move a task out of its parent', async () => {
  const o = await open({ state: { tasks: [T('a', 'a', {}, [T('b', 'b', {}, [T('x', 'x')]), T('c', 'c')]), T('d', 'd')] } });
  const { page } = o;
  const k = (key) => page.keyboard.press(key);
  const shown = async () => outline((await saved(page)).tasks);
  await k('ArrowDown');                 // on b, the first child of a
  await k('Control+Shift+ArrowUp');
  assert.equal(await shown(), 'b(x),a(c),d', 'just before its old parent, with its subtask');
  assert.deepEqual(await rows(page), ['b@1', 'x@2', 'a@1', 'c@2', 'd@1']);
  assert.equal(await focused_text(page), 'b', 'the cursor goes with it');
  await k('Control+Shift+ArrowUp');     // at the very top it stays
  await k('ArrowDown');
  await k('ArrowDown');
  await k('ArrowDown');                 // on c, the last child of a
  await k('Control+Shift+ArrowDown');
  assert.equal(await shown(), 'b(x),a,c,d', 'just after its old parent');
  await k('Control+Shift+ArrowDown');
  await k('Control+Shift+ArrowDown');   // at the very bottom it stays
  assert.equal(await shown(), 'b(x),a,d,c');
  assert.equal(await focused_text(page), 'c');

  await k('Control+z');
  await k('Control+z');
  assert.equal(await shown(), 'b(x),a(c),d', 'each move is one step to undo');
  await k('Control+z');
  const state = await saved(page);
  assert.equal(outline(state.tasks), 'a(b(x),c),d');
  const ids = (list) => list.flatMap((t) => [`${t.id}@${t.created_at}`, ...ids(t.children)]);
  assert.deepEqual(ids(state.tasks), ['a@1000', 'b@1000', 'x@1000', 'c@1000', 'd@1000']);
  await clean(o);
});

test('a list emptied of its tasks starts again with Enter or with typing', async () => {
  const o = await open({ state: { tasks: [T('a', 'a', {}, [T('b', 'b')])] } });
  const { page } = o;
  await page.keyboard.press('Control+Shift+Backspace');
  assert.deepEqual((await saved(page)).tasks, []);
  assert.equal(await page.isVisible('#empty'), true);
  const gap = await page.evaluate(() => document.getElementById('empty').getBoundingClientRect().top -
                                       document.querySelector('.main').getBoundingClientRect().top);
  assert.ok(gap < 40, `"No tasks yet" at the top of the list, not ${gap}px below it`);
  await page.keyboard.press('Enter');
  assert.equal(await focused_text(page), '', 'the cursor is in a new first task');
  await page.keyboard.type('milk');
  await page.keyboard.press('Enter');
  await page.keyboard.type('eggs');
  assert.equal(outline((await saved(page)).tasks), 'milk,eggs');

  await page.keyboard.press('Control+Shift+Backspace');
  await page.keyboard.press('Control+Shift+Backspace');
  assert.deepEqual((await saved(page)).tasks, []);
  await page.keyboard.type('bread');
  assert.equal(await focused_text(page), 'bread', 'every character typed lands in the new task');
  const state = await saved(page);
  assert.equal(outline(state.tasks), 'bread');
  assert.match(state.tasks[0].id, /^[a-z0-9]{12}$/);
  assert.ok(!['a', 'b'].includes(state.tasks[0].id), 'a new task, with a new id');
  await page.keyboard.press('Control+z');
  assert.deepEqual((await saved(page)).tasks, [], 'the new task and its typing undo together');
  assert.deepEqual(await rows(page), []);
  await page.keyboard.press('Control+z');
  assert.equal(outline((await saved(page)).tasks), 'milk');

  // Every task done and hidden: Enter adds one to fill the list again.
  await page.keyboard.press('Control+Enter');
  await page.keyboard.press('Control+h');
  assert.deepEqual(await rows(page), []);
  await page.keyboard.press('Enter');
  await page.keyboard.type('tea');
  assert.deepEqual(await rows(page), ['tea@1']);
  assert.equal(outline((await saved(page)).tasks), '+milk,tea');

  // A filter matching nothing: no way to add a task it would hide at once.
  await page.keyboard.press('Control+f');
  await page.keyboard.type('zz');
  assert.deepEqual(await rows(page), []);
  assert.equal(await page.isHidden('#add-task'), true);
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Enter');
  await page.keyboard.type('x');
  assert.equal(outline((await saved(page)).tasks), '+milk,tea', 'nothing added');
  await clean(o);
});

test('Enter splits at the cursor, Backspace removes an empty task, typing is one undo step', async () => {
  const o = await open({ state: { tasks: [T('a', 'milkbread')] } });
  const { page } = o;
  await page.keyboard.press('End');
  for (let i = 0; i < 5; i++) await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('Enter');
  assert.equal(outline((await saved(page)).tasks), 'milk,bread');
  assert.equal(await focused_text(page), 'bread');
  await page.keyboard.press('Enter');   // caret at the start: an empty task goes in between
  assert.equal(outline((await saved(page)).tasks), 'milk,,bread');
  assert.equal(await focused_text(page), 'bread');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Backspace');
  assert.equal(outline((await saved(page)).tasks), 'milk,bread');
  assert.equal(await focused_text(page), 'milk');
  await page.keyboard.type(' and eggs');
  assert.equal(outline((await saved(page)).tasks), 'milk and eggs,bread');
  await page.keyboard.press('Control+z');
  assert.equal(outline((await saved(page)).tasks), 'milk,bread', 'the whole run of typing undone at once');
  assert.equal(await focused_text(page), 'milk');
  await clean(o);
});

test('selected task: Space ticks, arrows collapse and expand, Ctrl+. folds', async () => {
  const tasks = [T('p', 'parent', {}, [T('c1', 'one'), T('c2', 'two')]), T('q', 'last')];
  const o = await open({ state: { tasks } });
  const { page } = o;
  await page.keyboard.press('Escape');
  const item = await page.evaluate(() => {
    const a = document.activeElement;
    return [a.getAttribute('role'), a.getAttribute('aria-selected'), a.getAttribute('aria-expanded'), a.getAttribute('aria-level')];
  });
  assert.deepEqual(item, ['treeitem', 'true', 'true', '1']);
  assert.equal(await page.getAttribute('#list', 'role'), 'tree');
  await page.keyboard.press('ArrowLeft');
  assert.deepEqual(await rows(page), ['parent@1', 'last@1']);
  assert.equal(outline((await saved(page)).tasks), 'parent^(one,two),last');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');  // to the first child
  await page.keyboard.press('Space');
  assert.deepEqual(await rows(page), ['parent@1', '+one@2', 'two@2', 'last@1']);
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-checked')), 'true');
  assert.match(await page.textContent('.row.has-children .rollup'), /1\/2/);
  await page.keyboard.press('ArrowLeft');   // to the parent
  await page.keyboard.press('Alt+r');       // reset the branch
  assert.deepEqual(await rows(page), ['parent@1', 'one@2', 'two@2', 'last@1']);
  await page.keyboard.press('Control+z');
  await page.keyboard.press('Control+.');
  assert.deepEqual(await rows(page), ['parent@1', 'last@1']);
  await page.keyboard.press('Control+Shift+.');  // all: something is open? no, so expand all
  assert.deepEqual(await rows(page), ['parent@1', '+one@2', 'two@2', 'last@1']);
  await page.keyboard.press('Alt+Shift+R');     // reset the whole list
  assert.equal(outline((await saved(page)).tasks), 'parent(one,two),last');
  await page.keyboard.type('!');                // typing on a selected task edits it
  assert.equal(outline((await saved(page)).tasks), 'parent!(one,two),last');
  await clean(o);
});

test('filter as you type keeps ancestors; hide completed counts and is remembered', async () => {
  const tasks = [
    T('h', 'home', {}, [T('p', 'paint fence', { done: true }), T('w', 'water plants')]),
    T('s', 'shop', { collapsed: true }, [T('m', 'milk')]),
    T('d', 'dentist', { done: true }),
  ];
  const o = await open({ state: { tasks } });
  const { page } = o;
  await page.keyboard.press('Control+f');
  await page.keyboard.type('MILK');
  assert.deepEqual(await rows(page), ['shop@1', 'milk@2'], 'a match in a collapsed branch shows');
  assert.equal(await page.textContent('#filter-count'), '1 match');
  await page.keyboard.press('Enter');      // to the first match
  assert.equal(await focused_text(page), 'milk');
  await page.keyboard.press('Enter');      // a new task stays in view while it is worked on
  await page.keyboard.type('bread');
  assert.deepEqual(await rows(page), ['shop@1', 'milk@2', 'bread@2']);
  await page.keyboard.press('Control+f');
  await page.keyboard.press('Escape');
  assert.deepEqual(await rows(page), ['home@1', '+paint fence@2', 'water plants@2', 'shop@1', '+dentist@1']);
  assert.equal(outline((await saved(page)).tasks), 'home(+paint fence,water plants),shop^(milk,bread),+dentist');

  await page.keyboard.press('Control+h');
  assert.deepEqual(await rows(page), ['home@1', 'water plants@2', 'shop@1']);
  assert.equal(await page.textContent('#hidden-note'), '2 completed tasks hidden');
  await click_task(page, 'water plants');
  await page.keyboard.press('Control+Enter');   // its last open subtask: home is done too
  assert.deepEqual(await rows(page), ['shop@1']);
  assert.equal(await page.textContent('#hidden-note'), '4 completed tasks hidden');
  assert.equal(await focused_text(page), 'shop', 'the cursor goes on to the next task');
  await page.keyboard.press('Control+z');
  assert.deepEqual(await rows(page), ['home@1', 'water plants@2', 'shop@1']);
  await page.reload();
  await page.waitForSelector('html[data-ready="true"]');
  assert.deepEqual(await rows(page), ['home@1', 'water plants@2', 'shop@1'], 'kept in browser storage');
  await page.click('#hide-done');
  assert.equal((await rows(page)).length, 5);
  await clean(o);
});

test('a pasted Markdown list becomes nested tasks, a branch copies out as Markdown', async () => {
  const o = await open({ state: { tasks: [T('a', 'first')] } });
  const { page } = o;
  await page.keyboard.press('Enter');
  await page.evaluate(() => {
    const dt = new DataTransfer();
    dt.setData('text/plain', '- [ ] trip\n  - [x] tickets\n  * bags\n    1. socks\n- [ ] back');
    document.activeElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
  });
  assert.equal(outline((await saved(page)).tasks), 'first,trip(+tickets,bags(socks)),back',
               'the empty task the paste went into is replaced');
  assert.equal(await focused_text(page), 'back');
  await page.keyboard.press('Control+z');
  assert.equal(outline((await saved(page)).tasks), 'first,');

  await page.keyboard.press('Control+Shift+Z');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  assert.equal(await focused_text(page), 'trip');
  // The window hears the copy after the page's own handler has filled it.
  await page.evaluate(() => window.addEventListener('copy', (e) => {
    window.__copied = e.clipboardData.getData('text/plain');
  }, { once: true }));
  await page.keyboard.press('Control+Shift+C');
  const copied = await page.waitForFunction(() => window.__copied).then((h) => h.jsonValue());
  assert.equal(copied, '- [ ] trip\n  - [x] tickets\n  - [ ] bags\n    - [ ] socks\n');

  // A selected task copies its branch with Ctrl+C, progress and all.
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Alt+4');   // a parent's completion is its subtasks': nothing to set
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Alt+4');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Escape');
  await page.evaluate(() => {
    window.__copied = null;
    window.addEventListener('copy', (e) => { window.__copied = e.clipboardData.getData('text/plain'); }, { once: true });
  });
  await page.keyboard.press('Control+c');
  const branch = await page.waitForFunction(() => window.__copied).then((h) => h.jsonValue());
  assert.equal(branch, '- [ ] bags\n  - [ ] socks (40%)\n');
  await clean(o);
});

test('a burst of typing costs one or two saves, the last one holding the final text', async () => {
  // The first save is held while the rest is typed, as a slow disk would,
  // however long the typing takes on a busy machine.
  const o = await open({ state: { tasks: [T('a', '')] }, hold_saves: true });
  const { page } = o;
  await page.keyboard.type('the quick brown fox jumps');
  // A window closing now waits until the final text is on disk.
  const at_close = await page.evaluate(async () => {
    const f = window.__fake;
    f.release_saves();
    await new Promise((resolve) => {
      const look = () => (f.save_status().status === 'saved' ? resolve() : setTimeout(look, 10));
      look();
    });
    return { in_flight: f.in_flight, text: f.state.tasks[0].text };
  });
  assert.deepEqual(at_close, { in_flight: 0, text: 'the quick brown fox jumps' });
  const state = await saved(page);
  const fake = await page.evaluate(() => ({ n: window.__fake.saves.length, max: window.__fake.max_in_flight,
                                            last: window.__fake.saves.at(-1).tasks[0].text }));
  assert.ok(fake.n >= 1 && fake.n <= 2, `${fake.n} saves`);
  assert.equal(fake.max, 1, 'one save in flight at a time');
  assert.equal(fake.last, 'the quick brown fox jumps');
  assert.equal(state.tasks[0].text, 'the quick brown fox jumps');
  await clean(o);
});

test('a failing save is shown with its message, kept, retried, and never called saved', async () => {
  const o = await open({ state: { tasks: [T('a', 'a')] }, fail_saves: 'Disk is full' });
  const { page } = o;
  await page.evaluate(() => {
    window.__said = [];
    const el = document.getElementById('save-state');
    new MutationObserver(() => window.__said.push(el.textContent)).observe(el, { childList: true, characterData: true, subtree: true });
  });
  await page.keyboard.type('bc');
  await page.waitForFunction(() => window.__fake.saves.length >= 2, null, { timeout: 5000 });
  assert.match(await page.textContent('#alert'), /Disk is full/);
  assert.match(await page.textContent('#save-state'), /Not saved: Disk is full/);
  assert.equal(await focused_text(page), 'abc', 'the edit stays');

  // Switching checklists while changes are unsaved would leave them behind.
  await page.keyboard.press('Control+n');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => /not saved yet/.test(document.getElementById('alert').textContent));
  assert.equal(await page.evaluate(() => window.__fake.calls.some((c) => c[0] === 'create_checklist')), false);

  await page.evaluate(() => { window.__fake.fail_saves = null; });
  await page.keyboard.type('d');
  const state = await saved(page);
  assert.equal(state.tasks[0].text, 'abcd');
  const said = await page.evaluate(() => window.__said);
  const first_failure = said.findIndex((s) => s.startsWith('Not saved'));
  assert.ok(first_failure >= 0);
  assert.ok(!said.slice(first_failure, -1).includes('Saved'), `said: ${said.join(' | ')}`);
  assert.equal(await page.isHidden('#alert'), true, 'the alerts go once saved and edited on');
  await clean(o);
});

test('settings: theme, status bar and its style, shortcuts panel resizing the window, welcome hint', async () => {
  const o = await open({ state: { tasks: [T('a', 'a')], welcomeHintShown: false } });
  const { page } = o;
  assert.equal(await page.isVisible('#hint'), true);
  assert.equal((await saved(page)).welcomeHintShown, true, 'shown once: remembered at once');

  await page.keyboard.press('Control+Shift+L');
  assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
  assert.equal((await saved(page)).theme, 'dark');

  await page.keyboard.press('Control+Shift+T');
  assert.equal(await page.getAttribute('#status', 'data-status-theme'), 'pda-blue');
  assert.equal((await saved(page)).statusTheme, 'pda-blue');
  await page.keyboard.press('Control+Shift+S');
  assert.equal(await page.isHidden('#status'), true);
  assert.equal((await saved(page)).showStatus, false);

  await page.keyboard.press('Control+/');
  assert.equal(await page.isVisible('#shortcuts'), true);
  assert.equal((await saved(page)).showShortcuts, true);
  const panel = await page.textContent('#shortcuts');
  for (const combo of ['Ctrl+Shift+↑', 'Alt+Shift+0', 'Ctrl+F', 'Ctrl+N', 'F2', 'Shift+Tab']) {
    assert.ok(panel.includes(combo), `panel lists ${combo}`);
  }
  await page.click('#shortcuts-button');
  assert.equal(await page.isHidden('#shortcuts'), true);
  assert.deepEqual(await page.evaluate(() => window.__fake.layout), [true, false]);
  assert.equal((await saved(page)).showShortcuts, false);

  await page.keyboard.press('Control+Shift+M');
  assert.equal(await page.isHidden('.tools'), true, 'focus mode shows the list alone');
  await page.keyboard.press('Control+Shift+L');
  assert.equal((await saved(page)).focusMode, false, 'focus mode is never stored');
  await page.keyboard.press('F1');
  assert.equal(await page.isVisible('#shortcuts'), true, 'the panel asked for in focus mode shows');
  await page.keyboard.press('F1');
  assert.equal(await page.isVisible('#focus-exit'), true, 'a visible way out');
  await page.click('#focus-exit');
  assert.equal(await page.isVisible('.tools'), true);
  await page.keyboard.press('Control+Shift+M');
  await page.keyboard.press('Escape');            // stop editing
  assert.equal(await page.isHidden('.tools'), true, 'the first Escape only stops editing');
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('.tools'), true, 'the second leaves focus mode');
  assert.equal(await page.isHidden('#focus-exit'), true);
  await clean(o);
});

test('the five status bar styles differ and each is readable, on the light and the dark theme', async () => {
  const o = await open({ state: { tasks: [T('a', 'a')] }, fail_saves: 'Disk is full' });
  const { page } = o;
  await page.keyboard.type('x');
  await page.waitForFunction(() => document.getElementById('save-state').classList.contains('failed'));
  const looks = await page.evaluate(() => {
    const lum = (css) => {
      const [r, g, b] = css.match(/[\d.]+/g).slice(0, 3).map((v) => {
        const c = Number(v) / 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const contrast = (a, b) => (Math.max(lum(a), lum(b)) + 0.05) / (Math.min(lum(a), lum(b)) + 0.05);
    const probe = document.createElement('span');
    document.body.append(probe);
    const out = {};
    const status = document.getElementById('status');
    for (const page_theme of ['light', 'dark']) {
      document.documentElement.dataset.theme = page_theme;
      probe.style.color = getComputedStyle(document.documentElement).getPropertyValue('--bg');
      const page_bg = getComputedStyle(probe).color;
      for (const theme of ['paper-light', 'pda-blue', 'dos-green', 'inverse-dark', 'hyperpop-pink']) {
        status.dataset.statusTheme = theme;
        probe.style.color = getComputedStyle(status).getPropertyValue('--st-bg');
        const bg = getComputedStyle(probe).color;
        // Against the part's own background where it has one (a chip).
        const parts = ['status-counts', 'status-progress', 'save-state', 'status-theme'].map((id) => {
          const style = getComputedStyle(document.getElementById(id));
          const own = style.backgroundColor;
          const opaque = !/rgba\(.*,\s*0\)$/.test(own) && own !== 'transparent';
          return contrast(style.color, opaque ? own : bg);
        });
        out[`${page_theme} ${theme}`] = { page_theme, theme, bg, worst: Math.min(...parts),
                                          dark_bar: lum(bg) < 0.2, dark_page: lum(page_bg) < 0.2 };
      }
    }
    return out;
  });
  for (const [name, look] of Object.entries(looks)) {
    assert.ok(look.worst >= 4.5, `${name}: contrast ${look.worst.toFixed(2)} below 4.5`);
  }
  for (const page_theme of ['light', 'dark']) {
    const mine = Object.values(looks).filter((l) => l.page_theme === page_theme);
    assert.equal(new Set(mine.map((l) => l.bg)).size, 5, `five different backgrounds on ${page_theme}`);
  }
  // On the dark page every bar is dark but Inverse, which inverts the page.
  for (const look of Object.values(looks).filter((l) => l.page_theme === 'dark')) {
    assert.equal(look.dark_bar, look.theme !== 'inverse-dark', `${look.theme} on the dark page`);
  }
  assert.equal(looks['light inverse-dark'].dark_bar, true, 'Inverse is dark on the light page');
  await clean(o);
});

test('texts and names show as text, never as markup', async () => {
  const evil = '<img src=x onerror=alert(1)>';
  const o = await open({ state: { checklistName: `<b>${evil}</b>`, tasks: [T('x', evil, {}, [T('y', evil)])] } });
  const { page } = o;
  let dialogs = 0;
  page.on('dialog', (d) => { dialogs++; d.dismiss(); });
  assert.deepEqual(await rows(page), [`${evil}@1`, `${evil}@2`]);
  assert.equal(await page.textContent('#name'), `<b>${evil}</b>`);
  await page.evaluate(() => window.addEventListener('copy', (e) => {
    window.__copied = e.clipboardData.getData('text/plain');
  }, { once: true }));
  await page.keyboard.press('Control+Shift+C');
  const copied = await page.waitForFunction(() => window.__copied).then((h) => h.jsonValue());
  assert.equal(copied, `- [ ] ${evil}\n  - [ ] ${evil}\n`);
  await page.waitForFunction(() => /^Copied 2 tasks/.test(document.getElementById('copy-note').textContent));
  assert.equal(await page.locator('img').count(), 0);
  assert.equal(await page.locator('#app b').count(), 0);
  assert.equal(dialogs, 0);
  await clean(o);
});

test('new checklist and rename show the state that comes back and save to its file', async () => {
  const o = await open({ state: { checklistName: 'Groceries', documentPath: '/home/user/Checklists/Groceries.tkwl',
                                  tasks: [T('a', 'milk')] }, existing_names: ['Trip'] });
  const { page } = o;
  await page.keyboard.type(' and bread');
  await page.keyboard.press('F2');
  await page.keyboard.press('Control+a');
  await page.keyboard.type('Trip');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('name').textContent === 'Trip 1');
  const rename = await page.evaluate(() => window.__fake.calls.find((c) => c[0] === 'rename_checklist'));
  assert.equal(rename[1], 'Trip');
  assert.equal(rename[2].documentPath, '/home/user/Checklists/Groceries.tkwl');
  assert.equal(rename[2].tasks[0].text, 'milk and bread');
  assert.equal(await page.title(), 'Trip 1 - Tickwell');
  await page.keyboard.type('!');
  let state = await saved(page);
  assert.equal(state.documentPath, '/home/user/Checklists/Trip 1.tkwl');
  assert.equal(state.tasks[0].text, 'milk and bread!');

  await page.click('#new-checklist');
  await page.keyboard.press('Control+a');
  await page.keyboard.type('Trip');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#choice:not([hidden])');   // "Trip" exists: open it, or make another
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('name').textContent === 'Trip 2');
  assert.equal(await focused_text(page), '', 'the new checklist starts in its first task');
  await page.keyboard.type('passport');
  state = await saved(page);
  assert.equal(state.documentPath, '/home/user/Checklists/Trip 2.tkwl');
  assert.equal(outline(state.tasks), 'passport');
  await page.keyboard.press('Control+z');
  assert.deepEqual((await saved(page)).tasks, [], 'as empty as it came, not holding an empty task');
  await page.keyboard.press('Control+z');
  assert.deepEqual((await saved(page)).tasks, [], 'undo stays within the checklist');
  assert.deepEqual(await page.evaluate(() => window.__fake.wrong_paths), []);

  // A failed rename is shown and changes nothing.
  await page.evaluate(() => { window.tickwell.rename_checklist = () => Promise.reject(new Error('Name is taken')); });
  await page.click('#name');
  await page.keyboard.type('X');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => /Name is taken/.test(document.getElementById('alert').textContent));
  assert.equal(await page.textContent('#name'), 'Trip 2');
  await clean(o);
});

test('a rename keeps the cursor, the scroll and the filter', async () => {
  const tasks = [];
  for (let i = 0; i < 200; i++) tasks.push(T(`t${i}`, `task ${i}`));
  const o = await open({ state: { checklistName: 'Plan', documentPath: '/home/user/Checklists/Plan.tkwl', tasks } });
  const { page } = o;
  const rename = async (name) => {
    await page.keyboard.press('F2');
    await page.keyboard.press('Control+a');
    await page.keyboard.type(name);
    await page.keyboard.press('Enter');
    await page.waitForFunction((n) => document.getElementById('name').textContent === n, name);
  };
  const scroll_top = () => page.evaluate(() => document.getElementById('list').scrollTop);

  await page.keyboard.press('Escape');
  await page.keyboard.press('End'); // the last task, scrolled into view
  await page.keyboard.press('Enter');
  assert.equal(await focused_text(page), 'task 199');
  const scroll = await scroll_top();
  assert.ok(scroll > 0);
  await rename('Trip');
  assert.equal(await focused_text(page), 'task 199');
  assert.equal(await scroll_top(), scroll);
  await page.keyboard.type('!');
  const state = await saved(page);
  assert.equal(state.documentPath, '/home/user/Checklists/Trip.tkwl');
  assert.equal(state.tasks[199].text, 'task 199!');

  await page.keyboard.press('Control+f');
  await page.keyboard.type('"task 19"'); // as a phrase: the words alone also find "task 119"
  await page.waitForFunction(() => document.querySelectorAll('#list .row:not([hidden])').length === 11);
  await rename('Holiday');
  assert.equal(await page.inputValue('#filter'), '"task 19"');
  assert.equal((await rows(page)).length, 11);
  await clean(o);
});

test('a large checklist draws only the rows in view and scrolls through all', async () => {
  const tasks = [];
  for (let i = 0; i < 5000; i++) tasks.push(T(`t${i}`, `task ${i}`, {}, [T(`c${i}`, `child ${i}`)]));
  const o = await open({ state: { tasks } });
  const { page } = o;
  const drawn = await page.locator('#list .row:not([hidden])').count();
  assert.ok(drawn > 10 && drawn < 100, `${drawn} rows drawn`);
  await page.keyboard.press('Escape');
  await page.keyboard.press('End');
  assert.equal(await page.evaluate(() => document.activeElement.querySelector('.text').value), 'child 4999');
  await page.keyboard.press('Space');
  assert.equal((await saved(page)).tasks[4999].children[0].done, true);
  await clean(o);
});

test('with the mouse: drag by the grip, set progress, tick, fold', async () => {
  const o = await open({ state: { tasks: [T('a', 'a'), T('b', 'b'), T('c', 'c')] } });
  const { page } = o;
  const row = (i) => page.locator('#list .row').nth(i);
  const bar = await row(0).locator('.progress-bar').boundingBox();
  await page.mouse.click(bar.x + bar.width * 0.72, bar.y + bar.height / 2);
  await row(1).locator('.check').click();
  assert.equal(outline((await saved(page)).tasks), 'a%70,+b,c');
  await page.keyboard.press('Control+z');
  await page.keyboard.press('Control+z');
  await row(2).locator('.grip').dragTo(row(0), { targetPosition: { x: 40, y: 3 } });
  assert.equal(outline((await saved(page)).tasks), 'c,a,b');
  await row(0).locator('.grip').dragTo(row(1), { targetPosition: { x: 40, y: 17 } });
  assert.equal(outline((await saved(page)).tasks), 'c,b(a)', 'dropped on the middle of a task: into it');
  await page.locator('.row.has-children .twisty').click();
  assert.deepEqual(await rows(page), ['c@1', 'b@1']);
  assert.equal(outline((await saved(page)).tasks), 'c,b^(a)');
  await clean(o);
});

test('a failed load is shown and can be tried again', async () => {
  const o = await open({ fail_load: 'settings.json is damaged' });
  const { page } = o;
  assert.match(await page.textContent('#fatal-message'), /settings.json is damaged/);
  await page.evaluate(() => { window.__fake.fail_load = null; });
  await page.click('#fatal-retry');
  await page.waitForSelector('#app:not([hidden])');
  assert.equal(await focused_text(page), '');
  await clean(o);
});

test('without a checklist nothing is taken that could not be saved', async () => {
  const o = await open({ state: { hasDocument: false, checklistName: '', documentPath: '', tasks: [] } });
  const { page } = o;
  await page.click('#add-task');
  await page.keyboard.type('lost?');
  assert.match(await page.textContent('#alert'), /No checklist is open/);
  assert.equal(await page.locator('#list .row:not([hidden])').count(), 0);
  // A change taken would show "Saving…" at once and be sent after the next
  // painted frame; neither happens.
  assert.equal(await page.textContent('#save-state'), 'Saved');
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
  assert.equal(await page.evaluate(() => window.__fake.saves.length), 0);
  await clean(o);
});
