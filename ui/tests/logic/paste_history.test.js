import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parse_paste, parse_line, is_multiline, to_markdown } from '../../js/paste.js';
import { History } from '../../js/history.js';
import { outline_of } from '../support/outline.js';

const brief = (tasks) => outline_of(tasks, ['done']);

test('paste lines: markers and check boxes', () => {
  const cases = [
    ['- [ ] buy milk', 'buy milk', false],
    ['- [x] paid', 'paid', true],
    ['* [X] upper', 'upper', true],
    ['+ plus', 'plus', false],
    ['12. numbered', 'numbered', false],
    ['3) paren', 'paren', false],
    ['[x] bare box', 'bare box', true],
    ['• bullet', 'bullet', false],
    ['-5 degrees', '-5 degrees', false],
    ['2024 was fine', '2024 was fine', false],
    ['- [ ]', '', false],
    ['<img src=x onerror=alert(1)>', '<img src=x onerror=alert(1)>', false],
  ];
  for (const [line, text, done] of cases) {
    const got = parse_line(line);
    assert.equal(got.text, text, line);
    assert.equal(got.done, done, line);
  }
  assert.equal(parse_line('   \t '), null);
});

test('paste indentation becomes nesting', () => {
  const cases = [
    ['a\nb\nc', 'a,b,c'],
    ['- a\n  - b\n    - c\n  - d\n- e', 'a(b(c),d),e'],
    ['a\n\tb\n\t\tc\n\td', 'a(b(c),d)'],
    ['a\r\n    b\r\n  c', 'a(b,c)'],       // climbing to an indentation never seen
    ['  a\n  b\n\n\n  c', 'a,b,c'],           // common indentation and blank lines
    // Ticks by the completion rule: a parent is done when all its subtasks
    // are, a task at 100% is done.
    ['- [x] done\n  - [ ] open', 'done(open)'],
    ['- [ ] p\n  - [x] a\n  - [ ] b (100%)', '+p(+a,+b)'],
  ];
  for (const [text, want] of cases) assert.equal(brief(parse_paste(text)), want, JSON.stringify(text));
  const [t] = parse_paste('x\ny', 42);
  assert.equal(t.created_at, 42);
  assert.match(t.id, /^[a-z0-9]{12}$/);
});

test('only pastes of several lines become tasks', () => {
  assert.equal(is_multiline('one line'), false);
  assert.equal(is_multiline('one line\n'), false);
  assert.equal(is_multiline('\n\none\n  \n'), false);
  assert.equal(is_multiline('one\ntwo'), true);
});

test('a branch copies as Markdown and pastes back the same', () => {
  const tasks = parse_paste('- [ ] trip\n  - [x] tickets (100%)\n  - [ ] bags (40%)\n    - [ ] socks\n' +
                            '    - [ ] notes\n      line two');
  const md = to_markdown(tasks[0]);
  // A done task is complete without a figure; a parent's own figure is not its completion.
  assert.equal(md, '- [ ] trip\n  - [x] tickets\n  - [ ] bags\n    - [ ] socks\n' +
                   '    - [ ] notes\n      line two\n');
  const back = parse_paste(md);
  assert.equal(brief(back), brief(tasks));
  const fields = (list) => list.flatMap((t) => [[t.text, t.progress], ...fields(t.children)]);
  assert.deepEqual(fields(back), [['trip', 0], ['tickets', 0], ['bags', 0], ['socks', 0], ['notes\nline two', 0]]);
  assert.equal(to_markdown(parse_paste('- [ ] a (40%)')[0]), '- [ ] a (40%)\n');
  // Outside a checklist item a percentage is only text, and so is one over 100.
  assert.deepEqual(fields(parse_paste('Discount (50%)\n- [ ] odd (140%)')), [['Discount (50%)', 0], ['odd (140%)', 0]]);
});

test('history: undo and redo, typing in one task is one step', () => {
  const h = new History();
  h.record('s0', 'text:1');
  h.record('s1', 'text:1'); // same run of typing: merged
  h.record('s2', null);
  h.record('s3', 'text:1'); // after another edit: a new step
  assert.equal(h.undo('s4'), 's3');
  assert.equal(h.undo('s3'), 's2');
  assert.equal(h.undo('s2'), 's0');
  assert.equal(h.undo('s0'), null);
  assert.equal(h.redo('s0'), 's2');
  assert.equal(h.redo('s2'), 's3');
  assert.equal(h.redo('s3'), 's4');
  assert.equal(h.redo('s4'), null);
  h.undo('s4');
  h.record('s3', null); // a new edit drops what could be redone
  assert.equal(h.redo('x'), null);
});

test('history: sealing splits typing, the limit drops the oldest', () => {
  const h = new History(2);
  h.record('a', 'text:1');
  h.seal();
  h.record('b', 'text:1');
  h.record('c', null);
  assert.equal(h.undo('d'), 'c');
  assert.equal(h.undo('c'), 'b');
  assert.equal(h.undo('b'), null);
});
