// A task's tokens (task_tokens.js) as chips beside its words: the due day
// ("Today", "Tomorrow", "Fri 19 Dec"; overdue in the warning colour, today's
// in the accent colour), the start day, the repeat, tags, contexts and the
// priority; the tokens' text is left out of the words shown. A row being
// edited shows its raw text instead. Drawn as a layer over the text field,
// only for the rows on screen; a text without ':', '#', '@' or a leading
// '(' is not read at all.

import { find_marks } from './filter_query.js';
import { day_label, due_state, local_day, read_task_tokens } from './task_tokens.js';

const MAYBE_TOKENS = /[:#@]|^\(/;
const UNITS = { d: ['day', 'days'], w: ['week', 'weeks'], m: ['month', 'months'], y: ['year', 'years'], b: ['working day', 'working days'] };

// How a repeat reads: "Every week", "Every 2 days", "Every working day".
export function repeat_label({ count, unit }) {
  const [one, many] = UNITS[unit];
  return count === 1 ? `Every ${one}` : `Every ${count} ${many}`;
}

// What a task's text shows when not edited: { words, chips }, words the
// text without its tokens (spaces left by them joined), chips in the
// order of the text: { kind, label, state?, filter? } (state of a due day:
// 'overdue', 'today' or 'later', 'later' for a done task; filter: what a
// click on it filters by). null when the text has no tokens.
export function chip_parts(text, today, done = false) {
  if (!MAYBE_TOKENS.test(text)) return null;
  const tokens = read_task_tokens(text);
  if (!tokens.spans.length) return null;
  const chips = [];
  let words = '';
  let at = 0;
  // Each piece of words between tokens, joined with one space (none before
  // punctuation or across a line break).
  const join = (piece) => {
    piece = piece.replace(/^[ \t]+/, '');
    if (!piece) return;
    const left = words.replace(/[ \t]+$/, '');
    if (!left) words = piece.replace(/^\s+/, '');
    else if (left.endsWith('\n') || /^[\n.,;:!?)]/.test(piece)) words = left + piece;
    else words = `${left} ${piece}`;
  };
  for (const span of tokens.spans) {
    join(text.slice(at, span.from));
    at = span.to;
    if (span.kind === 'due') {
      const time = tokens.due_time && span.value === tokens.due ? ` ${tokens.due_time}` : '';
      chips.push({ kind: 'due', label: day_label(span.value, today) + time, state: done ? 'later' : due_state(span.value, today) });
    } else if (span.kind === 'start') {
      chips.push({ kind: 'start', label: `From ${day_label(span.value, today)}` });
    } else if (span.kind === 'repeat') {
      chips.push({ kind: 'repeat', label: repeat_label(tokens.repeat) });
    } else if (span.kind === 'tag' || span.kind === 'context') {
      const sign = span.kind === 'tag' ? '#' : '@';
      chips.push({ kind: span.kind, label: sign + span.value, filter: sign + span.value });
    } else if (span.kind === 'priority') {
      chips.push({ kind: 'priority', label: span.value });
    }
  }
  join(text.slice(at));
  return { words: words.replace(/[ \t]+$/, ''), chips };
}

// The layer a row draws its chips on, over its text field.
export function make_chip_layer(doc) {
  const layer = doc.createElement('div');
  layer.className = 'chip-line';
  layer.setAttribute('aria-hidden', 'true');
  layer.hidden = true;
  layer._state = {};
  return layer;
}

// Draws `text` with its chips on `layer` of row element `row` (marking the
// words of the filter `query`), or hides the layer while `editing` or when
// the text has no tokens. Does nothing when none of that changed.
export function show_chips(row, layer, text, { editing = false, done = false, query = '' } = {}) {
  const today = editing || !MAYBE_TOKENS.test(text) ? '' : local_day();
  const s = layer._state;
  if (s.text === text && s.editing === editing && s.done === done && s.query === query && s.today === today) return;
  Object.assign(s, { text, editing, done, query, today });
  const parts = today ? chip_parts(text, today, done) : null;
  row.classList.toggle('with-chips', parts !== null);
  layer.hidden = parts === null;
  if (!parts) {
    if (layer.firstChild) layer.replaceChildren();
    return;
  }
  const doc = layer.ownerDocument;
  const words = doc.createElement('span');
  words.className = 'chip-words';
  let at = 0;
  for (const [start, end] of query ? find_marks(parts.words, query) : []) {
    words.append(parts.words.slice(at, start));
    const m = doc.createElement('mark');
    m.textContent = parts.words.slice(start, end);
    words.append(m);
    at = end;
  }
  words.append(parts.words.slice(at));
  layer.replaceChildren(words);
  for (const chip of parts.chips) {
    const el = doc.createElement('span');
    el.className = `chip chip-${chip.kind}${chip.state ? ` chip-${chip.state}` : ''}`;
    el.textContent = chip.label;
    if (chip.filter) {
      el.dataset.filter = chip.filter;
      el.title = `Show the tasks with ${chip.filter}`;
    }
    layer.append(' ', el);
  }
}

// A click on a tag or context chip in `list` calls `open_filter` with what
// it filters by ("#work/q3"); the row under it is neither selected nor
// edited.
export function bind_chip_clicks(list, open_filter) {
  const chip_of = (e) => (e.target.closest ? e.target.closest('.chip[data-filter]') : null);
  list.addEventListener('mousedown', (e) => {
    if (chip_of(e)) e.preventDefault();
  });
  list.addEventListener('click', (e) => {
    const chip = chip_of(e);
    if (!chip) return;
    e.preventDefault();
    open_filter(chip.dataset.filter);
  });
}
