// Page benchmark: the checklist page in headless Chromium with a 10k-task
// checklist (made by the shared generator) behind the fake bridge, which
// fetches it as JSON text from the test server. Prints
//   ui_render_10k      from the page's script starting to the first drawn
//                      list: load_state, taking in the tasks, rows, layout
//   ui_render_10k_nav  the same from navigation start, which adds fetching
//                      the page's files
//   ui_render_10k_page from load_state's answer to the first drawn list
//   ui_render_empty_nav  navigation start to the first drawn list of an empty
//                      checklist: what fetching and starting the page costs
//                      on this machine, for reading the 10k figures
//   ui_edit_10k        one keystroke's update of the tree, the row and the layout
//   ui_toggle_10k      ticking a task off (the list's rows are rebuilt)
// each as "<figure> <median> ms".
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, open_page, UI_ROOT } from '../ui/tests/support/browser.mjs';
import { serve } from '../ui/tests/support/static_server.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const GENERATOR = path.resolve(ROOT, '..', 'shared', 'bench', 'gen_checklist.py');
const RENDER_RUNS = 7;
const EDITS = 60;

function client_state(tasks) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tickwell-ui-bench-')), 'state.json');
  execFileSync('python3', [GENERATOR, '--tasks', String(tasks), '--seed', '1', '--out', file, '--client-state']);
  const state = JSON.parse(fs.readFileSync(file, 'utf8'));
  fs.rmSync(path.dirname(file), { recursive: true, force: true });
  return state;
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const state = client_state(10000);
const server = await serve(UI_ROOT, { '/bench/state.json': JSON.stringify(state) });
const browser = await launch();
try {
  const renders = [];
  const navs = [];
  const own = [];
  let last;
  for (let i = 0; i < RENDER_RUNS; i++) {
    if (last) await last.context.close();
    last = await open_page(browser, server.url, { state_url: '/bench/state.json' },
                           { viewport: { width: 540, height: 800 } });
    const [start, loaded, done] = await last.page.evaluate(() => ['tickwell-start', 'tickwell-loaded', 'tickwell-rendered']
      .map((name) => performance.getEntriesByName(name)[0].startTime));
    renders.push(done - start);
    navs.push(done);
    own.push(done - loaded);
  }
  const empty = [];
  for (let i = 0; i < RENDER_RUNS; i++) {
    const o = await open_page(browser, server.url, { state: { tasks: [] } }, { viewport: { width: 540, height: 800 } });
    empty.push(await o.page.evaluate(() => performance.getEntriesByName('tickwell-rendered')[0].startTime));
    await o.context.close();
  }
  const { page } = last;
  const drawn = await page.locator('#list .row:not([hidden])').count();
  if (drawn > 200) throw new Error(`${drawn} rows drawn: the list is not virtual`);

  // Timed inside the page: the handler's work plus the style and layout it
  // causes, read back before the next event.
  const edit = await page.evaluate((n) => {
    const input = document.activeElement;
    const times = [];
    for (let i = 0; i < n; i++) {
      input.value += 'x';
      const t0 = performance.now();
      input.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: 'x' }));
      input.closest('.row').getBoundingClientRect();
      document.getElementById('status').offsetWidth;
      times.push(performance.now() - t0);
    }
    return times;
  }, EDITS);
  const toggle = await page.evaluate((n) => {
    const times = [];
    for (let i = 0; i < n; i++) {
      const input = document.activeElement;
      const t0 = performance.now();
      input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', code: 'Enter', ctrlKey: true, bubbles: true, cancelable: true }));
      document.querySelector('#list .row.cursor').getBoundingClientRect();
      times.push(performance.now() - t0);
    }
    return times;
  }, 20);
  console.log(`ui_render_10k ${median(renders).toFixed(3)} ms`);
  console.log(`ui_render_10k_nav ${median(navs).toFixed(3)} ms`);
  console.log(`ui_render_10k_page ${median(own).toFixed(3)} ms`);
  console.log(`ui_render_empty_nav ${median(empty).toFixed(3)} ms`);
  console.log(`ui_edit_10k ${median(edit).toFixed(3)} ms`);
  console.log(`ui_toggle_10k ${median(toggle).toFixed(3)} ms`);
  await last.context.close();
} finally {
  await browser.close();
  await server.close();
}
