// Moving tasks to another checklist: the target gets them first
// (append_tasks), then the checklist shown lets them go, so a failure
// between the two writes leaves a copy, never a loss. The toast's Undo puts
// them back here first and then takes them out of the target.

import * as tree from './tree.js';
import { message_of } from './notices.js';

// The ids of the tasks a move takes: the top-most selected ones (a
// selected branch once), else the cursor's task.
export function tasks_to_move(app) {
  return app.selected_branches();
}

// The id a refused append names as one the target already has, or null.
export function taken_id(message) {
  const found = /already has a task (\S+)\s*$/u.exec(String(message));
  return found ? found[1] : null;
}

// `tasks` (plain records) with the task of id `id`, wherever it is, given
// a fresh id; the others kept as they are.
export function with_fresh_id(tasks, id, fresh = tree.new_id) {
  return tasks.map((t) => {
    if (t.id === id) return { ...t, id: fresh() };
    const children = with_fresh_id(t.children, id, fresh);
    return children.every((c, i) => c === t.children[i]) ? t : { ...t, children };
  });
}

// Every id in `tasks` and their subtasks.
function ids_of(tasks, out = []) {
  for (const t of tasks) {
    out.push(t.id);
    ids_of(t.children, out);
  }
  return out;
}

// The moving records: ids the branch holds twice (the later ones, in tree
// order), or none, made fresh, so that the target never gets one twice.
export function sound_ids(tasks, fresh = tree.new_id) {
  const seen = new Set(ids_of(tasks).filter(Boolean));
  const met = new Set();
  const walk = (list) => list.map((t) => {
    let id = t.id;
    if (!id || met.has(id)) {
      do id = fresh(); while (seen.has(id));
      seen.add(id);
    }
    met.add(id);
    const children = walk(t.children);
    const same = children.every((c, i) => c === t.children[i]);
    return id === t.id && same ? t : { ...t, id, children };
  });
  return walk(tasks);
}

const tasks = (n) => `${n} ${n === 1 ? 'task' : 'tasks'}`;

// Moves the tasks of `ids` (with their subtasks) to the end of `target`:
// { path, name } of a checklist, or { create: name } for a new one. Returns
// whether they moved.
export async function move_tasks(app, ids, target) {
  if (!app.editable()) return false;
  const keys = [...new Set(ids.map((id) => tree.find_id(app.roots, id)).filter((k) => k !== null))];
  if (!keys.length) return false;
  let moving = sound_ids(tree.plain(keys.map((k) => tree.node_at(app.roots, app.tree.locate(app.roots, k)))));
  const count = ids_of(moving).length;
  let { path, name } = target;
  let failed = null;
  await app.while_busy(async () => {
    try {
      if (target.create !== undefined) {
        ({ path, name } = await app.program.add_checklist(target.create));
      }
      // An id the target holds already (tasks moved there and back, or
      // copied) is made fresh; the others keep theirs.
      for (let tries = 0; ; tries++) {
        try {
          await app.program.append_tasks(path, moving);
          break;
        } catch (e) {
          const id = taken_id(message_of(e));
          if (id === null || tries >= 50) throw e;
          moving = with_fresh_id(moving, id);
        }
      }
    } catch (e) {
      failed = e;
    }
  });
  if (failed) {
    app.show_alert(`The ${count === 1 ? 'task was' : 'tasks were'} not moved: ${message_of(failed)}`);
    return false;
  }
  let roots = app.roots;
  for (const k of keys) roots = app.tree.remove(roots, k);
  const next = cursor_after(app, keys);
  if (!app.commit(roots, { cursor: next, mode: 'row' })) {
    app.show_alert(`A copy of the ${count === 1 ? 'task' : 'tasks'} went to “${name}” but stays here too.`);
    return false;
  }
  const moved_ids = moving.map((t) => t.id);
  app.notices.flash(`Moved ${tasks(count)} to “${name}”`, () => undo_move(app, path, name, moved_ids));
  return true;
}

// Where the cursor goes once the rows of `keys` have gone: the row after
// the first of them outside their branches, else the row before.
function cursor_after(app, keys) {
  const gone = new Set(keys);
  const i = app.index.get(keys[0]);
  if (i === undefined) return null;
  const depth = app.rows[i].depth;
  let later = i + 1;
  while (later < app.rows.length && (app.rows[later].depth > depth || gone.has(app.rows[later].key))) later++;
  if (later < app.rows.length) return app.rows[later].key;
  return i > 0 ? app.rows[i - 1].key : null;
}

// The move undone: back here first (on disk before the target is touched),
// then out of the target.
async function undo_move(app, path, name, ids) {
  if (!app.undo_redo('undo')) return;
  try {
    await app.queue.settle();
    await app.program.remove_tasks(path, ids);
    app.flash(`Back from “${name}”`);
  } catch (e) {
    app.show_alert(`The tasks are back, and a copy stays in “${name}”: ${message_of(e)}`);
  }
}
