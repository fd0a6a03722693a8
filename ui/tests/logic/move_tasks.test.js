import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sound_ids, taken_id, with_fresh_id } from '../../js/move_tasks.js';

const t = (id, children = []) => ({ id, text: id, done: false, progress: 0, created_at: 5, collapsed: false, children });
const ids = (tasks) => tasks.flatMap((x) => [x.id, ...ids(x.children)]);
const counter = () => { let n = 0; return () => `new${++n}`; };

test('the id a refused append names is read from its message, and nothing else is', () => {
  const cases = [
    ['cannot add tasks to /h/C/Work.tkwl: it already has a task abc123', 'abc123'],
    ['cannot add tasks to /h/C/My list.tkwl: it already has a task x-9\n', 'x-9'],
    ['cannot add tasks to /h/C/Work.tkwl: it is neither in the checklists folder', null],
    ['cannot add tasks to /h/C/Work.tkwl: the id a is given twice', null],
  ];
  for (const [message, want] of cases) assert.equal(taken_id(message), want, message);
});

test('a taken id is made fresh wherever it is; the rest, and untouched branches, stay as they are', () => {
  const kept = t('k', [t('k1')]);
  const tasks = [t('a', [t('b'), t('c', [t('d')])]), kept];
  const out = with_fresh_id(tasks, 'd', counter());
  assert.deepEqual(ids(out), ['a', 'b', 'c', 'new1', 'k', 'k1']);
  assert.equal(out[1], kept);
  assert.equal(out[0].children[0], tasks[0].children[0]);
  assert.equal(out[0].created_at, 5);
  assert.deepEqual(ids(tasks), ['a', 'b', 'c', 'd', 'k', 'k1']); // the input is not changed
});

test('a moving branch never carries an id twice or an empty one', () => {
  const cases = [
    { name: 'all distinct', tasks: [t('a', [t('b')]), t('c')], want: ['a', 'b', 'c'] },
    { name: 'a repeat below', tasks: [t('a', [t('a')])], want: ['a', 'new1'] },
    { name: 'an empty id', tasks: [t(''), t('b')], want: ['new1', 'b'] },
  ];
  for (const c of cases) assert.deepEqual(ids(sound_ids(c.tasks, counter())), c.want, c.name);
});
