import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { checklist_client, OPERATIONS, LISTENERS } from '../../js/checklist_client.js';
import { FAKE_BRIDGE_SCRIPT } from '../support/fake_bridge_script.mjs';

const FAKE = '../support/fake_bridge.js';

// Runs a bridge script (the program's or the tests' fake) against a stand-in
// window and gives back what it put at window.tickwell.
function bridge_of(file, install = '') {
  // The program fills in its list of operations when it makes the script.
  const source = file === FAKE ? FAKE_BRIDGE_SCRIPT : fs.readFileSync(new URL(file, import.meta.url), 'utf8');
  const text = source.replace('%PAGE_OPERATIONS%', JSON.stringify(OPERATIONS));
  const posted = [];
  const window = {
    webkit: { messageHandlers: { tickwell: { postMessage: (m) => { posted.push(m); return JSON.stringify({ ok: true }); } } } },
    fetch: () => Promise.reject(new Error('no fetch here')),
    addEventListener: () => {},
  };
  new Function('window', `${text}\n${install}`)(window);
  return { bridge: window.tickwell, posted };
}

test('the program\'s bridge and the fake both implement the whole port', async () => {
  const program = bridge_of('../../../src/host/bridge.js');
  const fake = bridge_of(FAKE, 'installFakeBridge({});');
  for (const { bridge } of [program, fake]) {
    const client = checklist_client(bridge);
    assert.deepEqual(Object.keys(client).sort(), [...OPERATIONS, ...LISTENERS].sort());
  }
  // The program's bridge sends each operation by its name, with its arguments.
  const client = checklist_client(program.bridge);
  assert.deepEqual(await client.open_checklist('/a/b.tkwl'), { ok: true });
  assert.deepEqual(program.posted.map((m) => [m.op, m.args]), [['open_checklist', '["/a/b.tkwl"]']]);
});

test('the port offers exactly the program\'s list of page operations', () => {
  const table = fs.readFileSync(new URL('../../../src/service/page_operations.cc', import.meta.url), 'utf8');
  const listed = [...table.matchAll(/^\s*\{"([a-z_]+)"/gm)].map((m) => m[1]);
  assert.ok(listed.length > 0, 'no operation found in page_operations.cc');
  assert.deepEqual([...OPERATIONS].sort(), listed.sort());
});

test('a bridge that is missing or lacks an operation is refused, naming what it lacks', () => {
  const { bridge } = bridge_of(FAKE, 'installFakeBridge({});');
  for (const [given, said] of [
    [undefined, /not connected to Tickwell\.$/],
    [{ ...bridge, save_changes: undefined, on_notice: 1 }, /has no save_changes, on_notice\.$/],
  ]) {
    assert.throws(() => checklist_client(given), said);
  }
});

test('an operation that throws rejects as one that fails does; handlers reach the bridge', async () => {
  const heard = [];
  const bridge = Object.fromEntries([...OPERATIONS, ...LISTENERS].map((name) => [name, () => name]));
  bridge.list_history = () => { throw new Error('cannot read the history'); };
  bridge.on_notice = (handler) => heard.push(handler);
  const client = checklist_client(bridge);
  await assert.rejects(client.list_history(), /cannot read the history/);
  assert.equal(await client.load_state(), 'load_state');
  const handler = () => {};
  client.on_notice(handler);
  assert.deepEqual(heard, [handler]);
});
