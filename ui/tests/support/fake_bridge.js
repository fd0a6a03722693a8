// An in-memory stand-in for Tickwell's script bridge, for the page tests,
// the page benchmark and the screenshots. Injected before the page's own
// scripts; window.__fake lets a test look inside and steer it. Like the
// program's bridge it implements every operation of the page's port
// (ui/js/checklist_client.js).
//
// It keeps checklists as the program keeps files: `library` (config) adds
// checklists beside the open one, each { name, tasks, updatedAt, unreadable,
// path, outside }, and the operations on them behave as the program's do:
// paths in one folder, numbered names for a taken one, failures that name the
// path. A checklist `outside` the folder is listed once it has been opened
// (the program lists the recent ones); `chosen_file` is the path the file
// chooser gives, null for a cancelled chooser. `document_status` is what the
// program says of the open checklist; a `readOnly` one refuses every save of
// the checklist, as the program's file would, and takes save_settings.
// Every save of the open checklist is kept as a version of it (`versions`),
// which list_history lists newest first, with `history_copies` (config:
// entries as list_history gives them, without `tasks`, with `holds`: the
// tasks it holds) after them, and restore_version gives back.
//
// It runs after the page's task record table (ui/js/task_fields.js, loaded as
// a plain script with its `export`s dropped: fake_bridge_script.mjs puts the
// two together), whose TASK_FIELDS, OWN_FIELDS and FIELD_KINDS it uses.
/* global window, TASK_FIELDS, OWN_FIELDS, FIELD_KINDS */

// Applies the page's task edits (ui/js/tree_edits.js) to plain task records
// as the program does (src/records/task_edits.h): an edit of a task sets its
// own fields, each as a record's field is taken in, and a field that depends
// on the subtasks is settled once the tree is known; false when one does not
// fit.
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
      for (const f of OWN_FIELDS) {
        // A folded field is taken as a flag here and settled below.
        const kind = FIELD_KINDS[f.kind === 'folded' ? 'flag' : f.kind];
        if (Object.hasOwn(edit.fields, f.name)) task[f.name] = kind.repair(edit.fields[f.name]);
      }
      continue;
    }
    const owner = edit.list.length ? at(edit.list) : null;
    if (edit.list.length && !owner) return false;
    const list = owner ? owner.children : tasks;
    if (edit.start + edit.remove > list.length) return false;
    list.splice(edit.start, edit.remove, ...edit.insert);
  }
  const settle = (list) => list.forEach((t) => {
    for (const f of OWN_FIELDS) if (f.kind === 'folded') t[f.name] = FIELD_KINDS.folded.repair(t[f.name], t.children);
    settle(t.children);
  });
  settle(tasks);
  return true;
}

function installFakeBridge(config) {
  const copy = (v) => JSON.parse(JSON.stringify(v));
  const folder = '/home/user/Checklists';
  const path_of = (name) => `${folder}/${name}.tkwl`;
  const now = () => Date.now();
  // The checklists by path: { name, tasks, updatedAt, unreadable, listed }.
  const files = new Map();
  // A name as the program files it: characters a file name may not hold
  // become spaces, no space or full stop at the ends; numbered when taken.
  const unique = (asked) => {
    const name = String(asked).replace(/[<>:"/\\|?*\u0000-\u001f]/gu, ' ').replace(/\s+/gu, ' ').trim()
      .replace(/[. ]+$/u, '') || 'Checklist';
    if (!files.has(path_of(name))) return name;
    for (let i = 1; ; i++) if (!files.has(path_of(`${name} ${i}`))) return `${name} ${i}`;
  };
  const count = (tasks) => tasks.reduce((n, t) => {
    const below = count(t.children || []);
    return { tasks: n.tasks + 1 + below.tasks, done: n.done + (t.done ? 1 : 0) + below.done };
  }, { tasks: 0, done: 0 });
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
    held_revision: null, // names the tree held here for the page; null after a load or a whole save
    save_delay_ms: config.save_delay_ms ?? 5,
    list_delay_ms: config.list_delay_ms ?? 5, // how long listing and searching take
    hold_saves: config.hold_saves === true, // saves wait for release_saves()
    held: [],
    hold_searches: config.hold_searches === true, // searches wait for release_searches()
    held_searches: [],
    fail_load: config.fail_load || null,
    hold_load: config.hold_load === true, // load_state waits for release_load()
    held_load: [],
    in_flight: 0,
    max_in_flight: 0,
    save_status: null,  // the page's report_saves function
    notice: null,       // the page's on_notice handler
    progress: null,     // the page's on_progress handler
    revision: 0,        // the last revision handed out
    // A function of the state a save sends, returning what the file then
    // holds when another writer's change was merged in (null: nothing merged).
    merge_on_save: null,
    files,
    trash: [],          // paths moved to the trash, in order
    trashed: [],        // { path, file, deletedAt } still in the trash, to restore
    fail_appends: config.fail_appends || null, // message to fail append_tasks with
    chosen_file: config.chosen_file || null, // what the file chooser gives: a path of `files`, or null
    status: config.document_status || { readOnly: false, message: '' },
    settings_saves: [], // every state passed to save_settings, as sent
    versions: [],       // { id, time, tasks } of the open checklist, oldest first
    history_copies: config.history_copies || [],
  };
  for (const name of config.existing_names || []) {
    files.set(path_of(name), { name, tasks: [], updatedAt: 1600000000000, unreadable: false, listed: true });
  }
  for (const c of config.library || []) {
    files.set(c.path || path_of(c.name), {
      name: c.name, tasks: c.tasks || [], updatedAt: c.updatedAt ?? 1600000000000,
      unreadable: c.unreadable === true, listed: c.outside !== true,
    });
  }
  const keep_open_one = () => files.set(fake.state.documentPath, {
    name: fake.state.checklistName, tasks: copy(fake.state.tasks),
    updatedAt: fake.state.documentUpdatedAt, unreadable: false, listed: true,
  });
  keep_open_one();
  // The state of the checklist at `path`, now the open one.
  const open = (path) => {
    fake.held_revision = null;
    fake.versions = [];
    const file = files.get(path);
    file.listed = true;
    fake.state = Object.assign({}, fake.state, {
      checklistName: file.name, documentPath: path, documentCreatedAt: 1700000000000,
      documentUpdatedAt: file.updatedAt, tasks: copy(file.tasks),
    });
    return copy(fake.state);
  };
  const listed = () => [...files].filter(([, f]) => f.listed).map(([path, f]) => ({ path, ...f }))
    .sort((a, b) => b.updatedAt - a.updatedAt);
  const needs_path = (operation, path) => {
    if (typeof path !== 'string' || !path.trim()) throw new Error(`${operation} needs the path of a checklist file`);
  };
  // Another program changes the file (`change` turns the state into what the
  // file holds) and the program tells the page, as the file watch would.
  fake.outside = (change, message = { change: 'changed' }) => {
    if (change) {
      const was = fake.state.documentPath;
      fake.state = change(copy(fake.state));
      fake.held_revision = null; // the program now holds the file's tree
      if (fake.state.documentPath !== was) files.delete(was);
      keep_open_one();
    }
    if (fake.notice) fake.notice(copy(message));
  };
  // Another program deletes the checklist file at `path`.
  fake.remove_file = (path) => files.delete(path);
  fake.release_saves = () => {
    fake.hold_saves = false;
    fake.held.splice(0).forEach((go) => go());
  };
  // How far a large answer has come, as the program's bridge tells it.
  fake.tell_progress = (received, total) => {
    if (fake.progress) fake.progress({ received, total });
  };
  fake.release_load = () => {
    fake.hold_load = false;
    fake.held_load.splice(0).forEach((go) => go());
  };
  fake.release_searches = () => {
    fake.hold_searches = false;
    fake.held_searches.splice(0).forEach((go) => go());
  };
  const later = (ms, fn) => new Promise((resolve, reject) => {
    setTimeout(() => { try { resolve(fn()); } catch (e) { reject(e); } }, ms);
  });
  window.__fake = fake;
  // A new revision for the tree held here, as the program names it for the
  // page's next save.
  const hold = () => (fake.held_revision = ++fake.revision);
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
      if (fake.status.readOnly) throw new Error(`cannot write ${fake.state.documentPath}: Permission denied`);
      if (sent.documentPath !== fake.state.documentPath) fake.wrong_paths.push(sent.documentPath);
      Object.assign(fake.state, sent, { documentUpdatedAt: now(), focusMode: false });
      delete fake.state.baseRevision;
      const merged = fake.merge_on_save ? fake.merge_on_save(copy(fake.state)) : null;
      if (merged) fake.state = merged;
      keep_open_one();
      fake.versions.push({ id: `version/${fake.versions.length}`, time: now(), tasks: copy(fake.state.tasks) });
      if (!merged) return answer();
      return { ok: true, revision: hold(), state: copy(merged) };
    }));
  };
  window.tickwell = {
    // The tasks of the first `rows` rows, as the program cuts them: a task
    // whose subtasks show no row keeps its first one alone.
    load_preview(rows) {
      fake.calls.push(['load_preview', rows]);
      let left = typeof rows === 'number' && rows >= 0 ? Math.floor(Math.min(rows, 1000)) : 100;
      const leaf = (t) => ({ ...t, collapsed: false, children: [] });
      const cut = (tasks) => {
        const out = [];
        for (const t of tasks) {
          if (left === 0) break;
          left--;
          const children = t.children || [];
          const kept = { ...t, children: t.collapsed ? [] : cut(children) };
          if (!kept.children.length && children.length) kept.children = [leaf(children[0])];
          out.push(kept);
        }
        return out;
      };
      const state = copy(fake.state);
      state.tasks = cut(state.tasks);
      return Promise.resolve(state);
    },
    load_state() {
      fake.calls.push(['load_state']);
      fake.held_revision = null;
      if (fake.fail_load) return Promise.reject(new Error(fake.fail_load));
      if (fake.hold_load) {
        // A held load fails when fail_load was set meanwhile.
        return new Promise((resolve) => fake.held_load.push(resolve)).then(() => {
          if (fake.fail_load) throw new Error(fake.fail_load);
          return copy(fake.state);
        });
      }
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
        fake.held_revision = null;
        return { ok: true };
      });
    },
    // The changes from the tree held here; saves[] gets the whole state they
    // make, as save_state would have been sent it.
    save_changes(state, base, edits) {
      fake.calls.push(['save_changes']);
      fake.changes.push(copy(edits));
      const tasks = copy(fake.state.tasks);
      if (base !== fake.held_revision || !applyTaskEdits(tasks, copy(edits))) {
        return Promise.resolve({ ok: false, reason: 'stale' });
      }
      return store(Object.assign(copy(state), { tasks }), () => {
        return { ok: true, revision: hold() };
      });
    },
    create_checklist(name) {
      fake.calls.push(['create_checklist', name]);
      return later(5, () => {
        fake.held_revision = null;
        const n = unique(String(name || 'Checklist').trim() || 'Checklist');
        files.set(path_of(n), { name: n, tasks: [], updatedAt: now(), unreadable: false, listed: true });
        return open(path_of(n));
      });
    },
    // A new checklist holding the open one's tasks, which the program writes.
    save_as_new_checklist() {
      fake.calls.push(['save_as_new_checklist']);
      return later(5, () => {
        const n = unique(fake.state.checklistName);
        files.set(path_of(n), { name: n, tasks: copy(fake.state.tasks), updatedAt: now(), unreadable: false, listed: true });
        fake.status = { readOnly: false, message: '' };
        return open(path_of(n));
      });
    },
    rename_checklist(name, state) {
      fake.calls.push(['rename_checklist', name, copy(state)]);
      return later(5, () => {
        fake.held_revision = null;
        if (state && state.documentPath !== fake.state.documentPath) fake.wrong_paths.push(state.documentPath);
        files.delete(fake.state.documentPath);
        const n = unique(String(name).trim());
        fake.state = Object.assign({}, fake.state, state ? { tasks: copy(state.tasks) } : {}, {
          checklistName: n, documentPath: path_of(n), documentUpdatedAt: now(),
        });
        keep_open_one();
        return copy(fake.state);
      });
    },
    document_status() {
      fake.calls.push(['document_status']);
      return Promise.resolve(copy(fake.status));
    },
    // Only the display settings, as the program keeps them.
    save_settings(state) {
      fake.calls.push(['save_settings']);
      fake.settings_saves.push(copy(state));
      return later(fake.save_delay_ms, () => {
        for (const k of ['theme', 'showShortcuts', 'showStatus', 'statusTheme', 'welcomeHintShown']) {
          if (k in state) fake.state[k] = state[k];
        }
        return { ok: true };
      });
    },
    sync_window_layout(show) {
      fake.calls.push(['sync_window_layout', show]);
      fake.layout.push(show);
      return Promise.resolve({ ok: true });
    },
    list_checklists() {
      fake.calls.push(['list_checklists']);
      return later(fake.list_delay_ms, () => listed().map((f) => ({
        path: f.path, name: f.name, updatedAt: f.updatedAt,
        ...(f.unreadable ? { tasks: 0, done: 0 } : count(f.tasks)),
        unreadable: f.unreadable, current: f.path === fake.state.documentPath,
      })));
    },
    open_checklist(path) {
      fake.calls.push(['open_checklist', path]);
      return later(5, () => {
        needs_path('open_checklist', path);
        const file = files.get(path);
        if (!file) throw new Error(`cannot open ${path}: no such file`);
        if (file.unreadable) throw new Error(`cannot open ${path}: it cannot be read as a checklist`);
        return open(path);
      });
    },
    delete_checklist(path) {
      fake.calls.push(['delete_checklist', path]);
      return later(5, () => {
        needs_path('delete_checklist', path);
        if (!files.has(path)) throw new Error(`cannot move ${path} to the trash: no such file`);
        if (!files.get(path).listed) {
          throw new Error(`cannot move ${path} to the trash: it is neither in the checklists folder ${folder} nor a recent checklist`);
        }
        fake.trashed.push({ path, file: files.get(path), deletedAt: now() });
        files.delete(path);
        fake.trash.push(path);
        if (path !== fake.state.documentPath) return copy(fake.state);
        const next = listed().find((f) => !f.unreadable);
        if (next) return open(next.path);
        const n = unique('Checklist');
        files.set(path_of(n), { name: n, tasks: [], updatedAt: now(), unreadable: false, listed: true });
        return open(path_of(n));
      });
    },
    search_checklists(query) {
      fake.calls.push(['search_checklists', query]);
      const go = fake.hold_searches ? new Promise((resolve) => fake.held_searches.push(resolve)) : Promise.resolve();
      return go.then(() => later(fake.list_delay_ms, () => {
        if (typeof query !== 'string') throw new Error('search_checklists needs the text to look for');
        // The program's query language, as the page reads it (done by the
        // stored flag: the fake's checklists keep the completion rule).
        const terms = filter_lib.parse_filter(query);
        const today = filter_lib.local_day();
        const found = [];
        if (!terms.length) return found;
        const walk = (file, tasks) => {
          for (const t of tasks) {
            if (found.length < 500 && filter_lib.filter_matches(terms, t.text, filter_lib.fold_loose(t.text), t.done, today)) {
              found.push({ path: file.path, name: file.name, id: t.id, text: t.text });
            }
            walk(file, t.children || []);
          }
        };
        for (const f of listed()) if (!f.unreadable) walk(f, f.tasks);
        return found;
      }));
    },
    choose_checklist_file() {
      fake.calls.push(['choose_checklist_file']);
      // The chooser's answer is what was set when it was shown, as with a
      // real chooser, so a test may set the next answer once it sees this call.
      const chosen = fake.chosen_file;
      return later(5, () => (chosen === null ? null : open(chosen)));
    },
    refresh_state() {
      fake.calls.push(['refresh_state']);
      return later(5, () => ({ ok: true, revision: hold(), state: copy(fake.state) }));
    },
    // The open tasks with a valid-looking due day of the listed checklists,
    // by due day, as the program gives them (without its calendar check).
    list_dated_tasks() {
      fake.calls.push(['list_dated_tasks']);
      return later(fake.list_delay_ms, () => {
        const due_of = (text) => /(?:^|\s)due:(\d{4}-\d{2}-\d{2}(?:T\d{2}:\d{2})?)(?=\s|$)/.exec(text)?.[1];
        const done = (t) => ((t.children || []).length ? t.children.every(done) : t.done || t.progress >= 100);
        const found = [];
        const walk = (file, tasks, parents) => {
          for (const t of tasks) {
            if (done(t)) continue;
            const due = due_of(t.text);
            if (due) found.push({ path: file.path, checklistName: file.name, id: t.id, text: t.text, due, parents });
            walk(file, t.children || [], [...parents, t.text]);
          }
        };
        for (const f of listed()) {
          // The checklist shown as its last save left it.
          const tasks = f.path === fake.state.documentPath ? fake.state.tasks : f.tasks;
          if (!f.unreadable) walk(f, tasks, []);
        }
        return found.sort((a, b) => (a.due < b.due ? -1 : a.due > b.due ? 1 : 0));
      });
    },
    // Ticks or unticks one task of a listed checklist and its branch (the
    // program also moves repeating tasks and its parents; the fake does not).
    set_task_done(path, id, done) {
      fake.calls.push(['set_task_done', path, id, done]);
      return later(5, () => {
        const file = listed().find((f) => f.path === path);
        if (!file) throw new Error(`cannot tick a task in ${path}: it is neither in the checklists folder nor a recent checklist`);
        const find = (tasks) => {
          for (const t of tasks) {
            if (t.id === id) return t;
            const inner = find(t.children || []);
            if (inner) return inner;
          }
          return null;
        };
        const task = find(file.tasks);
        if (!task) throw new Error(`cannot tick a task in ${path}: it has no task ${id}`);
        const set = (t) => { t.done = done; t.progress = done ? 100 : 0; (t.children || []).forEach(set); };
        set(task);
        return { ok: true };
      });
    },
    // Tasks added to the end of a listed checklist, refused (naming the id)
    // when it holds one of their ids; the open checklist hears of it as of
    // a change made elsewhere.
    append_tasks(path, tasks) {
      fake.calls.push(['append_tasks', path, copy(tasks)]);
      return later(5, () => {
        if (fake.fail_appends) throw new Error(fake.fail_appends);
        const file = listed().find((f) => f.path === path);
        if (!file || file.unreadable) throw new Error(`cannot add tasks to ${path}: it is neither in the checklists folder nor a recent checklist`);
        const ids = (list, out = []) => { for (const t of list) { out.push(t.id); ids(t.children || [], out); } return out; };
        const held = new Set(ids(path === fake.state.documentPath ? fake.state.tasks : file.tasks));
        for (const id of ids(tasks)) {
          if (held.has(id)) throw new Error(`cannot add tasks to ${path}: it already has a task ${id}`);
        }
        files.get(path).tasks.push(...copy(tasks));
        files.get(path).updatedAt = now();
        return { ok: true };
      });
    },
    remove_tasks(path, ids) {
      fake.calls.push(['remove_tasks', path, copy(ids)]);
      return later(5, () => {
        const file = files.get(path);
        if (!file) throw new Error(`cannot take tasks out of ${path}: no such file`);
        let removed = 0;
        const take = (list) => list.filter((t) => {
          if (ids.includes(t.id)) { removed++; return false; }
          t.children = take(t.children || []);
          return true;
        });
        file.tasks = take(file.tasks);
        return { ok: true, removed };
      });
    },
    add_checklist(name) {
      fake.calls.push(['add_checklist', name]);
      return later(5, () => {
        const n = unique(name);
        files.set(path_of(n), { name: n, tasks: [], updatedAt: now(), unreadable: false, listed: true });
        return { ok: true, path: path_of(n), name: n };
      });
    },
    duplicate_checklist(path, as_template) {
      fake.calls.push(['duplicate_checklist', path, as_template]);
      return later(5, () => {
        const file = files.get(path);
        if (!file || file.unreadable) throw new Error(`cannot make a copy of ${path}: no such file`);
        const source = path === fake.state.documentPath ? fake.state.tasks : file.tasks;
        let serial = 0;
        const renew = (list) => list.map((t) => ({
          ...t, id: `copy${++serial}-${now()}`, children: renew(t.children || []),
          ...(as_template ? { done: false, progress: 0 } : {}),
        }));
        const n = unique(file.name);
        files.set(path_of(n), { name: n, tasks: renew(copy(source)), updatedAt: now(), unreadable: false, listed: true });
        return { ok: true, path: path_of(n), name: n };
      });
    },
    list_trashed_checklists() {
      fake.calls.push(['list_trashed_checklists']);
      return later(fake.list_delay_ms, () => [...fake.trashed].reverse()
        .map((t) => ({ path: t.path, name: t.file.name, deletedAt: t.deletedAt })));
    },
    restore_checklist(path) {
      fake.calls.push(['restore_checklist', path]);
      return later(5, () => {
        const i = fake.trashed.map((t) => t.path).lastIndexOf(path);
        if (i < 0) throw new Error(`cannot restore ${path} from the trash: no checklist from there is in the trash`);
        if (files.has(path)) throw new Error(`cannot restore ${path} from the trash: a file is already there`);
        files.set(path, fake.trashed.splice(i, 1)[0].file);
        return { ok: true, path };
      });
    },
    list_history() {
      fake.calls.push(['list_history']);
      return later(fake.list_delay_ms, () => {
        const ids = (tasks, out = new Map()) => {
          for (const t of tasks) { out.set(t.id, t); ids(t.children || [], out); }
          return out;
        };
        const entries = fake.versions.map((v, i) => {
          const entry = { id: v.id, time: v.time, kind: 'version', name: fake.state.checklistName,
                          tasks: ids(v.tasks).size, readable: true };
          if (i === 0) return entry;
          const before = ids(fake.versions[i - 1].tasks);
          const after = ids(v.tasks);
          const changed = [...after].filter(([id, t]) => before.has(id) &&
            TASK_FIELDS.some((f) => f.content && before.get(id)[f.name] !== t[f.name])).length;
          return { ...entry, added: [...after.keys()].filter((id) => !before.has(id)).length,
                   removed: [...before.keys()].filter((id) => !after.has(id)).length, changed,
                   rearranged: false };
        }).reverse();
        return [...entries, ...fake.history_copies.map(({ holds, ...entry }) => ({
          ...entry, tasks: ids(holds || []).size }))];
      });
    },
    restore_version(id) {
      fake.calls.push(['restore_version', id]);
      return later(5, () => {
        const version = fake.versions.find((v) => v.id === id);
        const kept = fake.history_copies.find((v) => v.id === id);
        if (!version && !kept) throw new Error(`no version ${id} of ${fake.state.documentPath} is kept any more`);
        if (kept && !kept.readable) throw new Error(`cannot restore ${id}: it cannot be read as a checklist`);
        return { name: fake.state.checklistName, created_at: fake.state.documentCreatedAt,
                 updated_at: (version || kept).time, tasks: copy(version ? version.tasks : kept.holds) };
      });
    },
    on_notice(handler) {
      fake.notice = handler;
    },
    on_progress(handler) {
      fake.progress = handler;
    },
    // What a closing window asks the page about its saves, kept for the test to call.
    report_saves(status) {
      fake.save_status = status;
    },
  };
}
