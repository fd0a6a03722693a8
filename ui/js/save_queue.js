// Sends every change to the program as it happens, with at most one save in
// flight: changes made meanwhile wait, and only the newest state goes next.
// A failed save keeps its error and is retried until one succeeds.

export const RETRY_DELAYS_MS = [500, 1000, 2000, 4000, 8000];
// How long a save waits for a frame at most: a page that paints none (a
// hidden window) still saves.
const FRAME_WAIT_MS = 100;

// Runs `fn` once the frame that shows the current change has been painted:
// a task queued from a frame callback runs after that frame. Without frames
// (no requestAnimationFrame, or none coming), after FRAME_WAIT_MS at most.
export function after_paint(fn) {
  let ran = false;
  const run = () => {
    if (ran) return;
    ran = true;
    fn();
  };
  if (typeof requestAnimationFrame === 'function') {
    requestAnimationFrame(() => setTimeout(run, 0));
    setTimeout(run, FRAME_WAIT_MS);
  } else {
    setTimeout(run, 0);
  }
}

export class SaveQueue {
  // send(state) returns a Promise of the save's result, which must be an
  // object with `ok` true. snapshot() gives the state to send now.
  // on_change() is told whenever status() may have changed; on_saved(result,
  // version) is given each save's result with the `version` it saved, before
  // the next save leaves; a fault it throws goes to report_error (by default
  // it surfaces as an uncaught error of the page).
  constructor({ send, snapshot, on_change = () => {}, on_saved = () => {},
                report_error = (e) => setTimeout(() => { throw e; }), retry_delays = RETRY_DELAYS_MS,
                set_timer = (fn, ms) => setTimeout(fn, ms), clear_timer = (id) => clearTimeout(id),
                defer = after_paint }) {
    this.send = send;
    this.snapshot = snapshot;
    this.on_change = on_change;
    this.on_saved = on_saved;
    this.report_error = report_error;
    this.retry_delays = retry_delays;
    this.set_timer = set_timer;
    this.clear_timer = clear_timer;
    this.defer = defer;
    this.pump_queued = false;
    this.version = 0;        // changes made so far
    this.saved_version = 0;  // the newest change known to be on disk
    this.in_flight = false;
    this.error = null;       // message of the last failed save, until one succeeds
    this.failures = 0;
    this.timer = null;
    this.waiters = [];
    this.idle_waiters = [];
  }

  // Tells the queue that the state changed. The save starts once the frame
  // showing the change is painted, so the edit is on screen first and the
  // changes made before then go as one save.
  changed() {
    this.version++;
    if (!this.pump_queued) {
      this.pump_queued = true;
      this.defer(() => {
        this.pump_queued = false;
        this.pump();
        this.on_change();
      });
    }
    this.on_change();
  }

  // 'saved' only when the newest change is on disk; 'saving' while one is on
  // its way; 'failed' while the last attempt failed (see `error`).
  status() {
    if (this.error !== null) return 'failed';
    if (this.in_flight || this.saved_version !== this.version) return 'saving';
    return 'saved';
  }

  // Resolves when the newest change is on disk; rejects with the error of a
  // failing save. Used before switching to another checklist.
  settle() {
    if (this.status() === 'saved') return Promise.resolve();
    if (this.error !== null && !this.in_flight) return Promise.reject(new Error(this.error));
    return new Promise((resolve, reject) => this.waiters.push({ resolve, reject }));
  }

  // Resolves when no save is pending or in flight: the newest change is on
  // disk. Unlike settle(), a failing save does not end the wait, since the
  // queue keeps retrying; whoever waits decides how long. Used by the window
  // before it closes.
  idle() {
    if (this.status() === 'saved') return Promise.resolve();
    return new Promise((resolve) => this.idle_waiters.push(resolve));
  }

  // Starts over for another checklist, whose state is on disk already.
  reset() {
    if (this.timer !== null) this.clear_timer(this.timer);
    this.timer = null;
    this.error = null;
    this.failures = 0;
    this.saved_version = this.version;
    this.wake_idle();
    this.on_change();
  }

  pump() {
    if (this.in_flight || this.timer !== null || this.saved_version === this.version) return;
    const version = this.version;
    let state;
    try {
      state = this.snapshot();
    } catch (e) {
      this.fail(e);
      return;
    }
    this.in_flight = true;
    let sent;
    try {
      sent = Promise.resolve(this.send(state));
    } catch (e) {
      sent = Promise.reject(e);
    }
    sent.then((result) => {
      if (!result || result.ok !== true) throw new Error('The checklist was not saved.');
      this.in_flight = false;
      this.saved_version = Math.max(this.saved_version, version);
      this.error = null;
      this.failures = 0;
      try {
        this.on_saved(result, version);
      } catch (e) {
        // The save itself succeeded: a fault in what reads its result must
        // not send it again.
        this.report_error(e);
      }
      this.after();
    }).catch((e) => {
      this.in_flight = false;
      this.fail(e);
    });
  }

  fail(e) {
    this.error = (e && e.message) || String(e) || 'The checklist could not be saved.';
    const delay = this.retry_delays[Math.min(this.failures, this.retry_delays.length - 1)];
    this.failures++;
    this.timer = this.set_timer(() => {
      this.timer = null;
      this.pump();
      this.on_change();
    }, delay);
    this.after();
  }

  after() {
    this.pump();
    const status = this.status();
    if (status === 'saved' || (status === 'failed' && !this.in_flight)) {
      const waiters = this.waiters.splice(0);
      for (const w of waiters) {
        if (status === 'saved') w.resolve();
        else w.reject(new Error(this.error));
      }
    }
    this.wake_idle();
    this.on_change();
  }

  wake_idle() {
    if (this.status() !== 'saved') return;
    for (const resolve of this.idle_waiters.splice(0)) resolve();
  }
}
