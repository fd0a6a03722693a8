// The view left on each checklist: whether done tasks were hidden or shown
// after the open ones, how far
// the list was scrolled and which task was selected, kept in browser storage
// by the checklist's path (never in the file nor in the program's settings),
// for the next time it shows, in this run or a later one. The zoom is kept
// beside it (zoom.js). A checklist that is gone is forgotten.

import { keep_zooms } from './zoom.js';
import { read_by_path, write_by_path } from './path_memory.js';

const VIEW_STORAGE_KEY = 'tickwell.view';
const REMEMBERED = 50; // checklists whose view is kept

const read_all = (storage) => read_by_path(storage, VIEW_STORAGE_KEY);
const write_all = (storage, all) => write_by_path(storage, VIEW_STORAGE_KEY, all, REMEMBERED);

// Remembers `view` ({ hide_done, done_last, scroll, cursor: a mark as
// zoom_mark gives, or null }) for the checklist at `path`.
export function remember_view(storage, path, view) {
  if (!path) return;
  const all = read_all(storage);
  delete all[path];
  all[path] = { hide_done: view.hide_done === true, scroll: Math.max(0, Math.round(view.scroll) || 0),
                cursor: view.cursor || null, done_last: view.done_last === true };
  write_all(storage, all);
}

// The view remembered for the checklist at `path`, or null.
export function recall_view(storage, path) {
  const v = read_all(storage)[path];
  if (!v || typeof v !== 'object') return null;
  return { hide_done: v.hide_done === true, scroll: Number.isFinite(v.scroll) ? v.scroll : 0,
           cursor: v.cursor && typeof v.cursor === 'object' ? v.cursor : null, done_last: v.done_last === true };
}

// A checklist renamed: its view follows it to its new path.
export function move_view(storage, from, to) {
  const all = read_all(storage);
  const view = all[from];
  if (!view || from === to) return;
  delete all[from];
  all[to] = view;
  write_all(storage, all);
}

const folder_of = (path) => String(path).replace(/[/\\][^/\\]*$/u, '');

// Forgets the view and the zoom of each checklist that is gone: `gone`
// lists paths known to be gone; with `listed` (every checklist in the
// folders listed), a path in one of those folders that is not listed is gone
// too. Paths in other folders (files opened from elsewhere) are kept.
export function forget_gone(storage, { gone = [], listed = null } = {}) {
  const folders = listed ? new Set(listed.map(folder_of)) : new Set();
  const present = new Set(listed || []);
  const keep = (path) => !gone.includes(path) && !(folders.has(folder_of(path)) && !present.has(path));
  const all = read_all(storage);
  let changed = false;
  for (const path of Object.keys(all)) {
    if (!keep(path)) {
      delete all[path];
      changed = true;
    }
  }
  if (changed) write_all(storage, all);
  keep_zooms(storage, keep);
}
