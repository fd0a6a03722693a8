import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SaveQueue } from '../../js/save_queue.js';

// A save queue over a controllable send: each call waits until the test
// settles it; retry timers are run by hand, and a change's save starts at
// the end of the test's step (`edit` runs what was deferred).
function rig({ retry_delays = [100, 200] } = {}) {
  const r = { state: 0, sent: [], pending: [], timers: [], statuses: [], deferred: [] };
  r.queue = new SaveQueue({
    send: (s) => {
      r.sent.push(s);
      return new Promise((resolve, reject) => r.pending.push({ resolve, reject }));
    },
    snapshot: () => r.state,
    on_change: () => r.statuses.push(r.queue.status()),
    retry_delays,
    set_timer: (fn, ms) => { r.timers.push({ fn, ms }); return r.timers.length; },
    clear_timer: () => {},
    defer: (fn) => r.deferred.push(fn),
  });
  r.edit = (v) => { r.state = v; r.queue.changed(); };
  r.settle_step = () => { for (const fn of r.deferred.splice(0)) fn(); };
  r.ok = async () => { r.pending.shift().resolve({ ok: true }); await flush(); };
  r.fail = async (msg) => { r.pending.shift().reject(new Error(msg)); await flush(); };
  r.tick = async () => { r.timers.shift().fn(); await flush(); };
  return r;
}
const flush = () => new Promise((res) => setImmediate(res));

test('one save in flight, the newest state next', async () => {
  const r = rig();
  assert.equal(r.queue.status(), 'saved');
  r.edit(1);
  r.edit(2);
  assert.deepEqual(r.sent, [], 'sent once the event is handled');
  r.settle_step();
  assert.deepEqual(r.sent, [2], 'changes of one event go as one save');
  r.edit(3);
  r.settle_step();
  assert.deepEqual(r.sent, [2], 'one in flight');
  assert.equal(r.queue.status(), 'saving');
  await r.ok();
  assert.deepEqual(r.sent, [2, 3], 'the newest state next');
  assert.equal(r.queue.status(), 'saving', 'not saved while the newest is on its way');
  await r.ok();
  assert.equal(r.queue.status(), 'saved');
  assert.deepEqual(r.sent, [2, 3]);
});

test('a failed save is kept, shown and retried, and never reported saved', async () => {
  const r = rig();
  r.edit(1);
  r.settle_step();
  await r.fail('disk full');
  assert.equal(r.queue.status(), 'failed');
  assert.equal(r.queue.error, 'disk full');
  r.edit(2); // waits for the retry rather than hammering a failing disk
  r.settle_step();
  assert.deepEqual(r.sent, [1]);
  assert.equal(r.timers[0].ms, 100);
  await r.tick();
  assert.deepEqual(r.sent, [1, 2], 'the retry sends the newest state');
  assert.equal(r.queue.status(), 'failed', 'still failed while the retry is out');
  await r.fail('disk full');
  assert.equal(r.timers[0].ms, 200, 'backs off');
  await r.tick();
  await r.ok();
  assert.equal(r.queue.status(), 'saved');
  assert.equal(r.queue.error, null);
  assert.ok(!r.statuses.slice(0, r.statuses.lastIndexOf('failed')).includes('saved'),
            'never said saved between the failure and the successful retry');
});

test('a result without ok true is a failure, as is a throwing send', async () => {
  for (const bad of [undefined, { ok: false }, 'ok']) {
    const r = rig();
    r.edit(1);
    r.settle_step();
    r.pending.shift().resolve(bad);
    await flush();
    assert.equal(r.queue.status(), 'failed', JSON.stringify(bad));
  }
  const q = new SaveQueue({ send: () => { throw new Error('bridge gone'); }, snapshot: () => 1,
                            set_timer: () => 1, clear_timer: () => {}, defer: (fn) => fn() });
  q.changed();
  await flush();
  assert.equal(q.error, 'bridge gone');
});

test('settle waits for the newest change, and rejects while saves fail', async () => {
  const r = rig();
  r.edit(1);
  r.settle_step();
  let settled = false;
  const p = r.queue.settle().then(() => { settled = true; });
  r.edit(2);
  r.settle_step();
  await r.ok();
  assert.equal(settled, false, 'the newest change is not on disk yet');
  await r.ok();
  await p;
  assert.equal(settled, true);

  r.edit(3);
  r.settle_step();
  const q = assert.rejects(r.queue.settle(), /read-only/);
  await r.fail('read-only');
  await q;
  await assert.rejects(r.queue.settle(), /read-only/);
});

test('idle waits for the newest change through failures, and ends with a switch', async () => {
  const r = rig();
  let idle = false;
  r.queue.idle().then(() => { idle = true; });
  await flush();
  assert.equal(idle, true, 'nothing to save');
  idle = false;
  r.edit(1);
  r.queue.idle().then(() => { idle = true; });
  r.settle_step();
  await r.fail('disk full');
  assert.equal(idle, false, 'a failed save is not the end of the wait');
  r.edit(2);
  await r.tick();
  assert.equal(idle, false, 'the retry is on its way');
  await r.ok();
  assert.equal(idle, true);
  assert.deepEqual(r.sent, [1, 2]);

  idle = false;
  r.edit(3);
  r.queue.idle().then(() => { idle = true; });
  await flush();
  assert.equal(idle, false);
  r.queue.reset(); // another checklist, whose state is on disk already
  await flush();
  assert.equal(idle, true);
});

test('each result reaches on_saved with the version it saved, before the next save leaves', async () => {
  const seen = [];
  const r = rig();
  r.queue.on_saved = (result, version) => seen.push([result.state, version, r.sent.length]);
  r.edit('a');
  r.settle_step();
  r.edit('b');
  r.pending.shift().resolve({ ok: true, state: 'merged' });
  await flush();
  assert.deepEqual(seen, [['merged', 1, 1]], 'told before the newer state was sent');
  assert.deepEqual(r.sent, ['a', 'b']);

  // A fault in what reads the result does not make the save a failure.
  const faults = [];
  r.queue.on_saved = () => { throw new Error('reader fault'); };
  r.queue.report_error = (e) => faults.push(e.message);
  await r.ok();
  assert.equal(r.queue.status(), 'saved');
  assert.deepEqual(r.sent, ['a', 'b'], 'not sent again');
  assert.deepEqual(faults, ['reader fault']);
});
