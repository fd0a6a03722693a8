import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as tree from '../../js/tree.js';
import { find_mark, move_zoom, recall_zoom, remember_zoom, zoom_mark } from '../../js/zoom.js';

const T = (id, text, children = []) => ({ id, text, done: false, progress: 0, created_at: 1, collapsed: false, children });

test('a zoom is found again by ids, and by place where ids are empty or repeated', () => {
  const roots = tree.adopt([T('a', 'a', [T('x', 'x1'), T('x', 'x2', [T('', 'deep')])]), T('b', 'b')]);
  const key = (text) => tree.flatten(roots).rows.find((r) => r.node.text === text).key;
  for (const text of ['a', 'x2', 'deep', 'b']) {
    const mark = JSON.parse(JSON.stringify(zoom_mark(roots, key(text))));
    assert.equal(find_mark(roots, mark), key(text), text);
  }
  // The checklist read again (new page keys) and changed: a unique id still
  // finds its task wherever it went; a place names one only with the same id.
  const again = tree.adopt([T('b', 'b'), T('a', 'a', [T('x', 'x1'), T('x', 'x2', [T('', 'deep')])])]);
  const text_of = (k) => (k === null ? null : tree.flatten(again).rows.find((r) => r.key === k).node.text);
  const mark_of = (text) => zoom_mark(roots, key(text));
  assert.equal(text_of(find_mark(again, mark_of('a'))), 'a');
  assert.equal(text_of(find_mark(again, mark_of('x2'))), 'x2');
  assert.equal(text_of(find_mark(again, mark_of('deep'))), 'deep');
  assert.equal(find_mark(tree.adopt([T('a', 'a', [T('y', 'x1'), T('z', 'x2')])]), mark_of('x2')), null);
  for (const bad of [null, {}, { ids: ['a'], at: [] }, { ids: 'a', at: 0 }]) assert.equal(find_mark(roots, bad), null);
});

test('zooms are remembered per checklist, follow a rename, and survive bad storage', () => {
  const store = new Map();
  const storage = { getItem: (k) => store.get(k) ?? null, setItem: (k, v) => store.set(k, String(v)) };
  const mark = { ids: ['a'], at: [0] };
  remember_zoom(storage, '/c/One.tkwl', mark);
  remember_zoom(storage, '/c/Two.tkwl', { ids: ['b'], at: [1] });
  assert.deepEqual(recall_zoom(storage, '/c/One.tkwl'), mark);
  move_zoom(storage, '/c/One.tkwl', '/c/Uno.tkwl');
  assert.equal(recall_zoom(storage, '/c/One.tkwl'), null);
  assert.deepEqual(recall_zoom(storage, '/c/Uno.tkwl'), mark);
  remember_zoom(storage, '/c/Uno.tkwl', null);
  assert.equal(recall_zoom(storage, '/c/Uno.tkwl'), null);
  for (let i = 0; i < 60; i++) remember_zoom(storage, `/c/${i}.tkwl`, mark);
  assert.equal(Object.keys(JSON.parse(store.get('tickwell.zoom'))).length, 50, 'only the most recent are kept');
  assert.deepEqual(recall_zoom(storage, '/c/59.tkwl'), mark);

  store.set('tickwell.zoom', '[not json');
  assert.equal(recall_zoom(storage, '/c/59.tkwl'), null);
  const refusing = { getItem() { throw new Error('denied'); }, setItem() { throw new Error('denied'); } };
  assert.equal(recall_zoom(refusing, '/c/x.tkwl'), null);
  remember_zoom(refusing, '/c/x.tkwl', mark);
});
