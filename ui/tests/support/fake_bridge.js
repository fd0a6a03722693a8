// An in-memory stand-in for Tickwell's script bridge, for the page tests,
// the page benchmark and the screenshots. Injected before the page's own
// scripts; window.__fake lets a test look inside and steer it.
/* global window */

// Applies the page's task edits (ui/js/tree_edits.js) to plain task records
// as the program does (src/records/task_edits.h); false when one does not fit.
function applyTaskEdits(tasks, edits) {
  const at = (path) => {
    let list = tasks;
    let task = null;
    for (const i of path) {
      if (!Number.isInteger(i) || i < 0 || i >= list.length) return null;
      task = list[i];
      list = task.children;
    }
    return task;
  };
  for (const edit of edits) {
    if (edit.task) {
      const task = edit.task.length ? at(edit.task) : null;
      if (!task) return false;
      Object.assign(task, edit.fields);
      continue;
    }
    const owner = edit.list.length ? at(edit.list) : null;
    if (edit.list.length && !owner) return false;
    const list = owner ? owner.children : tasks;
    if (edit.start + edit.remove > list.length) return false;
    list.splice(edit.start, edit.remove, ...edit.insert);
  }
  const settle = (list) => list.forEach((t) => {
    if (!t.children.length) t.collapsed = false;
    settle(t.children);
  });
  settle(tasks);
  return true;
}

function installFakeBridge(config) {
  const copy = (v) => JSON.parse(JSON.stringify(v));
  const names = new Set(config.existing_names || []);
  const path_of = (name) => `/home/user/Checklists/${name}.tkwl`;
  const unique = (name) => {
    if (!names.has(name)) return name;
    for (let i = 1; ; i++) if (!names.has(`${name} ${i}`)) return `${name} ${i}`;
  };
  const now = () => Date.now();
  const base = {
    theme: 'light', focusMode: false, showShortcuts: false, showStatus: true,
    statusTheme: 'paper-light', welcomeHintShown: true, recentFiles: [],
    migrationComplete: false, pendingLaunchDocument: '', hasDocument: true,
    checklistName: 'Checklist', documentPath: path_of('Checklist'),
    documentCreatedAt: 1700000000000, documentUpdatedAt: 1700000000000, tasks: [],
  };
  const fake = {
    state: Object.assign({}, base, config.state || {}),
    saves: [],          // every state passed to save_state, as sent
    calls: [],          // [operation, ...arguments] of every call
    layout: [],         // arguments of sync_window_layout
    wrong_paths: [],    // saves that named another file than the open one
    fail_saves: config.fail_saves || null, // message to fail saves with
    changes: [],        // the edits of every save_changes, as sent
    serial: null,       // what the last save_changes answered; null after any other call
    no_changes: config.no_changes === true, // a bridge without save_changes
    save_delay_ms: config.save_delay_ms ?? 5,
    hold_saves: config.hold_saves === true, // saves wait for release_saves()
    held: [],
    fail_load: config.fail_load || null,
    in_flight: 0,
    max_in_flight: 0,
    close_wait: null,   // the page's wait_before_close function
  };
  names.add(fake.state.checklistName);
  fake.release_saves = () => {
    fake.hold_saves = false;
    fake.held.splice(0).forEach((go) => go());
  };
  const later = (ms, fn) => new Promise((resolve, reject) => {
    setTimeout(() => { try { resolve(fn()); } catch (e) { reject(e); } }, ms);
  });
  window.__fake = fake;
  // Lands the whole state `sent` as a save does (held, delayed, failed as the
  // test asks); resolves with what answer() gives once it is in place.
  const store = (sent, answer) => {
    fake.saves.push(sent);
    fake.in_flight++;
    fake.max_in_flight = Math.max(fake.max_in_flight, fake.in_flight);
    const go = fake.hold_saves ? new Promise((resolve) => fake.held.push(resolve)) : Promise.resolve();
    return go.then(() => later(fake.save_delay_ms, () => {
      fake.in_flight--;
      if (fake.fail_saves) throw new Error(fake.fail_saves);
      if (sent.documentPath !== fake.state.documentPath) fake.wrong_paths.push(sent.documentPath);
      Object.assign(fake.state, sent, { documentUpdatedAt: now(), focusMode: false });
      return answer();
    }));
  };
  window.tickwell = {
    load_state() {
      fake.calls.push(['load_state']);
      fake.serial = null;
      if (fake.fail_load) return Promise.reject(new Error(fake.fail_load));
      if (config.state_url) {
        // A large state comes as JSON text over the page's own server, as
        // the program's answer would come over the bridge.
        // The page only reads what it gets, so the parsed state is shared.
        return fetch(config.state_url).then((r) => r.json()).then((state) => {
          fake.state = state;
          return state;
        });
      }
      return Promise.resolve(copy(fake.state));
    },
    save_state(state) {
      fake.calls.push(['save_state']);
      return store(copy(state), () => {
        fake.serial = null;
        return { ok: true };
      });
    },
    // The changes from the tree held here; saves[] gets the whole state they
    // make, as save_state would have been sent it.
    save_changes(state, base, edits) {
      fake.calls.push(['save_changes']);
      fake.changes.push(copy(edits));
      const tasks = copy(fake.state.tasks);
      if (base !== fake.serial || !applyTaskEdits(tasks, copy(edits))) {
        return Promise.resolve({ ok: false, reason: 'stale' });
      }
      return store(Object.assign(copy(state), { tasks }), () => {
        fake.serial = (fake.serial_count = (fake.serial_count || 0) + 1);
        return { ok: true, serial: fake.serial };
      });
    },
    create_checklist(name) {
      fake.calls.push(['create_checklist', name]);
      return later(5, () => {
        fake.serial = null;
        const n = unique(String(name || 'Checklist').trim() || 'Checklist');
        names.add(n);
        fake.state = Object.assign({}, fake.state, {
          checklistName: n, documentPath: path_of(n), documentCreatedAt: now(),
          documentUpdatedAt: now(), tasks: [],
        });
        return copy(fake.state);
      });
    },
    rename_checklist(name, state) {
      fake.calls.push(['rename_checklist', name, copy(state)]);
      return later(5, () => {
        fake.serial = null;
        if (state && state.documentPath !== fake.state.documentPath) fake.wrong_paths.push(state.documentPath);
        names.delete(fake.state.checklistName);
        const n = unique(String(name).trim());
        names.add(n);
        fake.state = Object.assign({}, fake.state, state ? { tasks: copy(state.tasks) } : {}, {
          checklistName: n, documentPath: path_of(n), documentUpdatedAt: now(),
        });
        return copy(fake.state);
      });
    },
    sync_window_layout(show) {
      fake.calls.push(['sync_window_layout', show]);
      fake.layout.push(show);
      return Promise.resolve({ ok: true });
    },
    // What the window waits for before it closes, kept for the test to call.
    wait_before_close(wait) {
      fake.close_wait = wait;
    },
  };
  if (fake.no_changes) delete window.tickwell.save_changes;
}
