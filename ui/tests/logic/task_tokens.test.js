import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {
  read_task_tokens, add_to_day, repeated_text, resolve_quick_days, day_label, due_state, parse_iso_day,
} from '../../js/task_tokens.js';

// The cases the program's reader is checked with too.
const cases = JSON.parse(fs.readFileSync(new URL('../data/task_tokens.json', import.meta.url), 'utf8'));

test('tokens are read as the shared cases say', () => {
  assert.ok(cases.read.length > 0);
  for (const c of cases.read) {
    const t = read_task_tokens(c.text);
    const got = {
      due: t.due ?? '', due_time: t.due_time ?? '', start: t.start ?? '', repeat: t.repeat?.text ?? '',
      tags: t.tags, contexts: t.contexts, priority: t.priority ?? '',
    };
    const want = {
      due: c.due ?? '', due_time: c.due_time ?? '', start: c.start ?? '', repeat: c.repeat ?? '',
      tags: c.tags ?? [], contexts: c.contexts ?? [], priority: c.priority ?? '',
    };
    assert.deepEqual(got, want, c.text);
  }
});

test('days move as the shared cases say', () => {
  for (const c of cases.add) {
    assert.equal(add_to_day(c.day, Number(c.by.slice(0, -1)), c.by.slice(-1)), c.gives, `${c.day} + ${c.by}`);
  }
});

test('repeating tasks move as the shared cases say', () => {
  for (const c of cases.repeat) assert.equal(repeated_text(c.text, c.today), c.gives, c.text);
});

test('spans cover each token as written, for the chips', () => {
  const text = '(A) Pay #bills, due:2026-12-20T09:30 @bank rec:+1m';
  const spans = read_task_tokens(text).spans.map((s) => [s.kind, text.slice(s.from, s.to)]);
  assert.deepEqual(spans, [
    ['priority', '(A)'], ['tag', '#bills'], ['due', 'due:2026-12-20T09:30'], ['context', '@bank'], ['repeat', 'rec:+1m'],
  ]);
});

test('quick days become ISO days; anything else stays as typed', () => {
  const today = '2026-12-18';  // a Friday
  const cases_ = [
    ['Call due:today', 'Call due:2026-12-18'],
    ['Call due:tomorrow t:today', 'Call due:2026-12-19 t:2026-12-18'],
    ['due:fri', 'due:2026-12-25'],  // the next Friday, not today
    ['due:mon', 'due:2026-12-21'],
    ['due:+3d due:+2w', 'due:2026-12-21 due:2027-01-01'],
    ['t:+1m', 't:2027-01-18'],
    ['due:+1b', 'due:2026-12-21'],
    ['due:someday due:today, due:+0d rec:today', 'due:someday due:today, due:+0d rec:today'],
    ['no tokens at all', 'no tokens at all'],
  ];
  for (const [text, want] of cases_) assert.equal(resolve_quick_days(text, today), want, text);
});

test('days read as people say them', () => {
  const today = '2026-12-18';
  const cases_ = [
    ['2026-12-18', 'Today'], ['2026-12-19', 'Tomorrow'], ['2026-12-17', 'Yesterday'],
    ['2026-12-23', 'Wed 23 Dec'], ['2027-01-01', 'Fri 1 Jan 2027'],
  ];
  for (const [day, want] of cases_) assert.equal(day_label(day, today), want, day);
  assert.deepEqual(['2026-12-17', '2026-12-18', '2027-01-01'].map((d) => due_state(d, today)), ['overdue', 'today', 'later']);
  assert.equal(parse_iso_day('2026-02-29'), null);
});
