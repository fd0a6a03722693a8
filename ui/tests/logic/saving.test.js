import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as tree from '../../js/tree.js';
import { KEY } from '../../js/tree.js';
import { History } from '../../js/history.js';
import { random, start_tree, step } from '../support/random_edits.js';
import { task_edits } from '../../js/tree_edits.js';
import { Saver } from '../../js/saver.js';
import { FAKE_BRIDGE_SCRIPT } from '../support/fake_bridge_script.mjs';

// The fake bridge of the page tests, with its copy of the program's rule for
// applying edits, run here against a stand-in window.
function load_fake(config) {
  const text = FAKE_BRIDGE_SCRIPT;
  const window = {};
  const { installFakeBridge, applyTaskEdits } =
    new Function('window', `${text}\nreturn { installFakeBridge, applyTaskEdits };`)(window);
  if (config) installFakeBridge(config);
  return { window, applyTaskEdits };
}

test('the edits from the saved tree bring it to the tree shown, through every kind of edit', () => {
  const { applyTaskEdits } = load_fake(null);
  for (let seed = 1; seed <= 40; seed++) {
    const pick = random(seed);
    const history = new History();
    let roots = start_tree();
    let saved = roots;
    let on_disk = tree.plain(roots);
    for (let n = 0; n < 60; n++) {
      roots = step(roots, history, pick);
      // Saves come after one edit or after several.
      if (pick(3) === 0) continue;
      const edits = task_edits(saved, roots);
      assert.ok(applyTaskEdits(on_disk, JSON.parse(JSON.stringify(edits))), `seed ${seed} step ${n}`);
      assert.deepEqual(on_disk, tree.plain(roots), `seed ${seed} step ${n}`);
      saved = roots;
    }
  }
});

test('the edits follow the change: typing sends one field, nothing else of the tree', () => {
  const roots = start_tree();
  const typed = tree.set_fields(roots, roots[0].children[1].children[0][KEY], { text: 'x' });
  assert.deepEqual(task_edits(roots, typed), [{ task: [0, 1, 0], fields: { text: 'x' } }]);
  assert.deepEqual(task_edits(roots, roots), []);
  const added = tree.insert(roots, roots[1][KEY], 'after', [tree.new_task('new', 3)]);
  const edits = task_edits(roots, added);
  assert.equal(edits.length, 1);
  assert.deepEqual({ ...edits[0], insert: edits[0].insert.map((t) => t.text) },
                   { list: [], start: 2, remove: 0, insert: ['new'] });
});

// A Saver on the fake bridge, which holds top-level tasks named `texts`.
function saver_on(texts, config = {}) {
  const t = (text) => ({ id: text, text, done: false, progress: 0, created_at: 1, collapsed: false, children: [] });
  const { window } = load_fake({ state: { tasks: texts.map(t) }, save_delay_ms: 0, ...config });
  const fake = window.__fake;
  const saver = new Saver(window.tickwell);
  const state = { checklistName: 'Checklist', documentPath: fake.state.documentPath };
  const roots = tree.adopt(fake.state.tasks);
  saver.reset(roots);
  return { fake, roots, send: (next) => saver.send({ state, roots: next }) };
}

test('saves send changes; a stale base sends the whole state', async () => {
  const { fake, send, ...opened } = saver_on(['a', 'b']);
  let roots = tree.set_fields(opened.roots, opened.roots[0][KEY], { text: 'A' });
  assert.equal((await send(roots)).ok, true);
  roots = tree.insert(roots, roots[1][KEY], 'first', [tree.new_task('b1', 2)]);
  assert.equal((await send(roots)).ok, true);
  assert.deepEqual(fake.calls.map((c) => c[0]), ['save_changes', 'save_changes']);
  assert.deepEqual(fake.state.tasks, tree.plain(roots));

  // The program no longer holds that tree: the whole state goes instead.
  fake.held_revision = 99;
  roots = tree.remove(roots, roots[0][KEY]);
  assert.equal((await send(roots)).ok, true);
  assert.deepEqual(fake.calls.map((c) => c[0]).slice(2), ['save_changes', 'save_state']);
  assert.deepEqual(fake.state.tasks, tree.plain(roots));
  roots = tree.set_fields(roots, roots[0][KEY], { text: 'B' });
  assert.equal((await send(roots)).ok, true);
  assert.equal(fake.calls.at(-1)[0], 'save_changes');
  assert.deepEqual(fake.state.tasks, tree.plain(roots));
});

test('a failed save is sent again from the same base and lands the same tree', async () => {
  const { fake, send, ...opened } = saver_on(['a', 'b']);
  let roots = tree.set_fields(opened.roots, opened.roots[0][KEY], { text: 'A' });
  await send(roots);
  fake.fail_saves = 'Disk is full';
  roots = tree.move(roots, roots[0][KEY], 1);
  await assert.rejects(send(roots), /Disk is full/);
  roots = tree.set_fields(roots, roots[1][KEY], { text: 'AA' });
  fake.fail_saves = null;
  assert.equal((await send(roots)).ok, true);
  assert.deepEqual(fake.calls.map((c) => c[0]), ['save_changes', 'save_changes', 'save_changes']);
  assert.deepEqual(fake.state.tasks, tree.plain(roots));
});
