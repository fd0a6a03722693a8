// Random edits of every kind the page makes, for tests that check a result
// against the tree after each one.

import * as tree from '../../js/tree.js';
import { KEY } from '../../js/tree.js';

// A small seeded generator, so that a failure can be replayed.
export function random(seed) {
  let s = seed >>> 0;
  return (n) => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s % n;
  };
}

export function keys_of(roots) {
  const out = [];
  const walk = (list) => list.forEach((n) => { out.push(n[KEY]); walk(n.children); });
  walk(roots);
  return out;
}

export function start_tree() {
  const t = (text, children = []) => ({ id: text, text, done: false, progress: 0, created_at: 1,
                                        collapsed: false, children });
  return tree.adopt([t('a', [t('a1'), t('a2', [t('a21')])]), t('b'), t('c', [t('c1')]), t('d')]);
}

// One random edit of the kinds the page makes, undo and redo among them.
export function step(roots, history, pick) {
  const keys = keys_of(roots);
  const key = keys.length ? keys[pick(keys.length)] : null;
  const other = keys.length ? keys[pick(keys.length)] : null;
  const fresh = () => tree.new_task(`n${pick(1000)}`, 2);
  const pasted = () => {
    const parent = fresh();
    return [{ ...parent, children: [fresh(), fresh()] }, fresh()];
  };
  const ops = [
    () => tree.set_fields(roots, key, { text: `t${pick(100)}` }),
    () => tree.toggle_done(roots, key),
    () => tree.set_progress(roots, key, pick(11) * 10),
    () => tree.set_collapsed(roots, key, pick(2) === 1),
    () => tree.insert(roots, key, ['before', 'after', 'first', 'last'][pick(4)], [fresh()]),
    () => tree.insert(roots, key, 'after', pasted()),
    () => tree.remove(roots, key),
    () => tree.indent(roots, key),
    () => tree.outdent(roots, key),
    () => tree.move(roots, key, pick(2) ? 1 : -1),
    () => tree.move_to(roots, key, other, ['before', 'after', 'last'][pick(3)]),
    () => tree.reset_done(roots, pick(2) ? key : null),
    () => tree.set_all_collapsed(roots, pick(2) === 1),
    () => { const s = history.undo({ roots }); return s ? s.roots : roots; },
    () => { const s = history.redo({ roots }); return s ? s.roots : roots; },
  ];
  const i = pick(ops.length);
  if (key === null && i < 13) return [fresh()];
  const next = ops[i]();
  if (i < 13 && next !== roots) history.record({ roots });
  return next;
}
