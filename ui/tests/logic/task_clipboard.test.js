// Tasks through the system clipboard: Markdown for any program, the exact
// tasks for a Tickwell window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as tree from '../../js/tree.js';
import { TASKS_TYPE, clipboard_forms, for_tree, read_exact } from '../../js/task_clipboard.js';
import { parse_paste } from '../../js/paste.js';
import { tasks_from_marked_outline } from '../support/outline.js';

const of = (src) => tree.adopt(tasks_from_marked_outline(src));
// A clipboard holding `forms` by type, as a paste event reads it.
const board = (forms) => (type) => forms[type] ?? '';

test('copied tasks come back exactly, through their own type or the HTML form alone', () => {
  const roots = of('+a%100,b%40^(c,d),ünïcödé "quoted" <tag> & more');
  roots[1] = { ...roots[1], text: 'b\nwith a note\n  indented', created_at: 1234 };
  const forms = clipboard_forms(roots);
  assert.equal(forms['text/plain'].split('\n')[0], '- [x] a');
  const cases = [
    ['every form', forms],
    ['no own type (another origin)', { 'text/plain': forms['text/plain'], 'text/html': forms['text/html'] }],
    ['Windows line ends', { 'text/plain': forms['text/plain'].replace(/\n/g, '\r\n'), 'text/html': forms['text/html'] }],
    // An HTML form written out again (a sanitiser, another program) keeps the attribute.
    ['HTML written again', { 'text/plain': forms['text/plain'], 'text/html': `<meta charset="utf-8">${forms['text/html'].replace(/"/g, "'").replace(/'([A-Za-z0-9+/=]+)'/, '"$1"')}` }],
  ];
  for (const [label, on_board] of cases) {
    const got = read_exact(board(on_board));
    assert.ok(got, label);
    assert.deepEqual(tree.plain(got), tree.plain(roots), label);
  }
});

test('no exact tasks when the plain text is not theirs, or the data is not tasks', () => {
  const roots = of('a,b');
  const forms = clipboard_forms(roots);
  const cases = [
    ['text copied since', { ...forms, 'text/plain': 'something else' }],
    ['plain text alone', { 'text/plain': forms['text/plain'] }],
    ['not JSON', { ...forms, [TASKS_TYPE]: '{', 'text/html': '' }],
    ['another format', { ...forms, [TASKS_TYPE]: '{"format":"other","tasks":[]}', 'text/html': '' }],
    ['bad base64', { 'text/plain': forms['text/plain'], 'text/html': '<div data-tickwell-tasks="@@@">' }],
    ['empty', {}],
  ];
  for (const [label, on_board] of cases) assert.equal(read_exact(board(on_board)), null, label);
  // The Markdown still pastes as tasks with their ticks and nesting.
  assert.deepEqual(parse_paste(forms['text/plain']).map((t) => t.text), ['a', 'b']);
});

test('records out of shape are repaired, never taken as they are', () => {
  const json = JSON.stringify({ format: 'tickwell-tasks', version: 1, tasks: [{ id: 7, text: 'x', progress: 400, children: 'no' }] });
  const nodes = read_exact(board({ [TASKS_TYPE]: json, 'text/plain': '- [x] x\n' }));
  assert.ok(nodes);
  assert.equal(nodes[0].text, 'x');
  assert.ok(tree.plain(nodes)[0].progress <= 100);
  assert.equal(typeof nodes[0].id, 'string');
});

test('a paste gives new ids only where the checklist has the id already', () => {
  const target = of('a,b(c)');
  const pasted = of('b,x(c,y),x');
  const nodes = for_tree(pasted, target);
  const ids = (list) => list.flatMap((n) => [n.id, ...ids(n.children)]);
  const got = ids(nodes);
  assert.equal(got[1], 'x', 'a free id is kept');
  assert.equal(got[3], 'y');
  assert.notEqual(got[0], 'b', 'taken in the checklist');
  assert.notEqual(got[2], 'c');
  assert.notEqual(got[4], 'x', 'taken by a task pasted before it');
  assert.equal(new Set([...ids(target), ...got]).size, ids(target).length + got.length, 'every id unique');
  assert.deepEqual(nodes.map((n) => n.text), ['b', 'x', 'x']);
});
