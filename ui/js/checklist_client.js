// The page's one port to the program. Every operation on the checklists is
// a method returning a Promise of the program's answer (a failed operation
// rejects with an Error naming what failed), and three methods name the
// page's handlers for what the program says unasked. The program's bridge
// (window.tickwell, src/host/bridge.js) and the tests' fake
// (ui/tests/support/fake_bridge.js) both implement all of it; page code
// reaches the program only through the client made here.

// The operations, with the arguments each takes.
export const OPERATIONS = [
  'load_state',            // ()
  'load_preview',          // (rows): the tasks of the first `rows` rows
  'save_state',            // (state)
  'save_changes',          // (state, revision, edits): {ok} or {ok: false, reason: 'stale'}
  'save_settings',         // (state): the display settings only
  'refresh_state',         // (): {ok, revision, state}
  'document_status',       // (): {readOnly, message}
  'create_checklist',      // (name)
  'rename_checklist',      // (name, state)
  'save_as_new_checklist', // ()
  'open_checklist',        // (path)
  'delete_checklist',      // (path)
  'choose_checklist_file', // (): the state opened, or null when cancelled
  'list_checklists',       // ()
  'search_checklists',     // (text)
  'list_history',          // ()
  'restore_version',       // (id)
  'list_dated_tasks',      // (): [{path, checklistName, id, text, due, parents}], by due
  'set_task_done',         // (path, id, done): {ok, repeated?}
  'append_tasks',          // (path, tasks): {ok}; refused naming an id the checklist holds
  'remove_tasks',          // (path, ids): {ok, removed}
  'add_checklist',         // (name): {ok, path, name}, not opened
  'duplicate_checklist',   // (path, as_template): {ok, path, name}
  'list_trashed_checklists', // (): [{path, name, deletedAt}], latest first
  'restore_checklist',     // (path): {ok, path}
  'sync_window_layout',    // (show_shortcuts)
];

// The page's handlers, each named once: on_notice(handler(message)) hears a
// change made to the file elsewhere, on_progress(handler({received, total}))
// how far a large answer has come, and report_saves(status) lets a closing
// window ask how the page's saves stand.
export const LISTENERS = ['on_notice', 'on_progress', 'report_saves'];

// The client over `bridge`. Throws an Error naming what is missing when
// there is no bridge (the page opened outside the program) or it lacks an
// operation.
export function checklist_client(bridge) {
  if (!bridge || typeof bridge !== 'object') throw new Error('The page is not connected to Tickwell.');
  const missing = [...OPERATIONS, ...LISTENERS].filter((name) => typeof bridge[name] !== 'function');
  if (missing.length) {
    throw new Error(`The page is not connected to Tickwell: its bridge has no ${missing.join(', ')}.`);
  }
  const client = {};
  for (const name of OPERATIONS) {
    // Called at once, in the order asked (the bridge answers in that order);
    // an operation that throws gives a rejected Promise like one that fails.
    client[name] = (...args) => {
      try {
        return Promise.resolve(bridge[name](...args));
      } catch (e) {
        return Promise.reject(e);
      }
    };
  }
  for (const name of LISTENERS) client[name] = (handler) => bridge[name](handler);
  return Object.freeze(client);
}
