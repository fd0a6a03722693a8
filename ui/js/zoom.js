// Zooming into a branch: the list shows one task's subtasks alone, under a
// breadcrumb of the task's ancestors (each one a way back out). The zoom is
// remembered per checklist in browser storage, never in the file.

import * as tree from './tree.js';
import { KEY } from './tree.js';
import { read_by_path, write_by_path } from './path_memory.js';

const ZOOM_STORAGE_KEY = 'tickwell.zoom';
const REMEMBERED = 50; // checklists whose zoom is kept

// Where task `key` stands, to find it again in a later run: the ids from the
// top down to it, with its place among its siblings at each level. Null when
// the task is not in `roots`.
export function zoom_mark(roots, key) {
  const path = tree.locate(roots, key);
  if (!path) return null;
  const ids = [];
  let list = roots;
  for (const i of path) {
    ids.push(list[i].id);
    list = list[i].children;
  }
  return { ids, at: path };
}

// The key of the task that `mark` names in `roots`, or null. At each level an
// id held by one sibling alone names it; an empty or repeated id counts only
// at the place the mark remembers.
export function find_mark(roots, mark) {
  if (!mark || !Array.isArray(mark.ids) || !Array.isArray(mark.at) || mark.ids.length !== mark.at.length) return null;
  let list = roots;
  let node = null;
  for (let d = 0; d < mark.ids.length; d++) {
    const id = mark.ids[d];
    const same = id ? list.filter((n) => n.id === id) : [];
    node = same.length === 1 ? same[0] : (list[mark.at[d]] && list[mark.at[d]].id === id ? list[mark.at[d]] : null);
    if (!node) return null;
    list = node.children;
  }
  return node ? node[KEY] : null;
}

const read_all = (storage) => read_by_path(storage, ZOOM_STORAGE_KEY);
const write_all = (storage, all) => write_by_path(storage, ZOOM_STORAGE_KEY, all, REMEMBERED);

// Remembers `mark` (null: no zoom) for the checklist at `path`.
export function remember_zoom(storage, path, mark) {
  const all = read_all(storage);
  delete all[path];
  if (mark) all[path] = mark;
  write_all(storage, all);
}

// The zoom remembered for the checklist at `path`, or null.
export function recall_zoom(storage, path) {
  return read_all(storage)[path] || null;
}

// A checklist renamed: its zoom follows it to its new path.
export function move_zoom(storage, from, to) {
  const all = read_all(storage);
  const mark = all[from];
  if (!mark || from === to) return;
  delete all[from];
  all[to] = mark;
  write_all(storage, all);
}

// Forgets the zoom of each checklist whose path `keep` refuses.
export function keep_zooms(storage, keep) {
  const all = read_all(storage);
  const gone = Object.keys(all).filter((p) => !keep(p));
  if (!gone.length) return;
  for (const p of gone) delete all[p];
  write_all(storage, all);
}

// A task's text as a breadcrumb shows it: its first line, or a stand-in
// for an empty one.
function crumb_text(node) {
  const line = node.text.split(/\r\n|\r|\n/, 1)[0].trim();
  return line || 'Untitled task';
}

// The breadcrumb above the list while zoomed: the checklist, then each
// ancestor of the zoomed task as a button, then the zoomed task itself.
export class Breadcrumb {
  constructor(app) {
    this.app = app;
    this.$ = app.$;
    this.keys = [];   // the zoomed task's ancestors and itself, top first
    this.shown = null;
  }

  // `go(key, cursor)` runs when a crumb is clicked, with the key of the task
  // to zoom to (null for the whole checklist) and of its subtask on the way
  // down to the zoom left, for the cursor.
  bind(go) {
    this.$('crumbs').addEventListener('click', (e) => {
      const b = e.target.closest && e.target.closest('button[data-crumb]');
      if (!b) return;
      const i = Number(b.dataset.crumb);
      go(i === 0 ? null : this.keys[i - 1], this.keys[i]);
    });
  }

  // Draws the way down to the task with key `zoom` (none when null) in the
  // checklist called `name`.
  show(roots, zoom, name) {
    const s = this.shown;
    if (s && s.roots === roots && s.zoom === zoom && s.name === name) return;
    this.shown = { roots, zoom, name };
    const nav = this.$('crumbs');
    const path = zoom === null ? null : tree.locate(roots, zoom);
    nav.hidden = !path;
    if (!path) return;
    const doc = this.app.doc;
    const chain = path.map((_, d) => tree.node_at(roots, path.slice(0, d + 1)));
    this.keys = chain.map((n) => n[KEY]);
    const items = [name || 'Untitled', ...chain.slice(0, -1).map(crumb_text)].map((text, i) => {
      const li = doc.createElement('li');
      const b = doc.createElement('button');
      b.type = 'button';
      b.className = 'crumb';
      b.dataset.crumb = String(i);
      b.textContent = text;
      b.title = i === 0 ? 'Show the whole checklist' : `Zoom out to ${text}`;
      li.append(b);
      return li;
    });
    const here = doc.createElement('li');
    here.className = 'crumb-here';
    here.setAttribute('aria-current', 'location');
    here.textContent = crumb_text(chain[chain.length - 1]);
    nav.firstElementChild.replaceChildren(...items, here);
  }
}
