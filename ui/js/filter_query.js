// What the filter bar and the search across checklists look for: words (all
// must be in the text), `-word` (must not be), `"a phrase"`, `#tag` (also
// its nested tags, `#work` finds `#work/q3`), `@context`, `due:today`,
// `due:overdue` (an open task due before today), `due:week` (due today or in
// the six days after) and `due:2026-12-20`; any term may take a `-`. Case and
// accents do not count (fuzzy.fold_loose). The program reads queries the same
// way (src/records/filter_query.cc); both are checked against
// ui/tests/data/filter_query.json.

import { find_all_loose, fold_loose } from './fuzzy.js';
import { add_to_day, parse_iso_day, read_task_tokens } from './task_tokens.js';

const SPACE = /[ \t\n\r]/;
const DUE_WORDS = new Set(['today', 'overdue', 'week']);

// The terms of `text`: [{kind, value, negated}], kind one of 'text' (a word
// or phrase, value folded), 'tag', 'context' (value folded, without the
// sign) and 'due' (value 'today', 'overdue', 'week' or an ISO day).
export function parse_filter(text) {
  const terms = [];
  const s = String(text);
  let i = 0;
  while (i < s.length) {
    if (SPACE.test(s[i])) {
      i++;
      continue;
    }
    let negated = false;
    let at = i;
    if (s[at] === '-' && at + 1 < s.length && !SPACE.test(s[at + 1])) {
      negated = true;
      at++;
    }
    if (s[at] === '"') {
      const close = s.indexOf('"', at + 1);
      const end = close < 0 ? s.length : close;
      const value = fold_loose(s.slice(at + 1, end));
      if (/[^ \t\n\r]/.test(value)) terms.push({ kind: 'text', value, negated });
      i = close < 0 ? s.length : close + 1;
      continue;
    }
    let end = at;
    while (end < s.length && !SPACE.test(s[end])) end++;
    i = end;
    terms.push(read_term(s.slice(at, end), negated));
  }
  return terms;
}

function read_term(word, negated) {
  const lower = word.toLowerCase();
  if ((word[0] === '#' || word[0] === '@') && word.length > 1) {
    return { kind: word[0] === '#' ? 'tag' : 'context', value: fold_loose(word.slice(1)), negated };
  }
  if (lower.startsWith('due:')) {
    const when = lower.slice(4);
    if (DUE_WORDS.has(when) || parse_iso_day(when)) return { kind: 'due', value: when, negated };
  }
  return { kind: 'text', value: fold_loose(word), negated };
}

// Whether a label of a task (a tag or context as written) is `wanted`
// (folded) or nested under it.
const label_matches = (label, wanted) => {
  const f = fold_loose(label);
  return f === wanted || (f.startsWith(wanted) && f[wanted.length] === '/');
};

function due_matches(when, tokens, done, today) {
  const due = tokens().due;
  if (!due) return false;
  if (when === 'today') return due === today;
  if (when === 'overdue') return due < today && !(typeof done === 'function' ? done() : done);
  if (when === 'week') return due >= today && due <= add_to_day(today, 6, 'd');
  return due === when;
}

// Whether a task matches `terms` (parse_filter; none matches nothing):
// `text` its text, `folded` that as fold_loose gives it (kept by the
// caller), `done` whether it is done (or a function that says so, asked only
// when needed), `today` an ISO day. The text's tokens
// are read only when a term asks for them.
export function filter_matches(terms, text, folded, done, today) {
  if (!terms.length) return false;
  let tokens = null;
  const read = () => (tokens ??= read_task_tokens(text));
  for (const term of terms) {
    let hit;
    if (term.kind === 'text') hit = folded.includes(term.value);
    else if (term.kind === 'tag') hit = read().tags.some((t) => label_matches(t, term.value));
    else if (term.kind === 'context') hit = read().contexts.some((c) => label_matches(c, term.value));
    else hit = due_matches(term.value, read, done, today);
    if (hit === term.negated) return false;
  }
  return true;
}

let last_marked = { filter: null, values: [] };

// Where `text` holds the words and phrases the filter text `filter` asks
// for: [[start, end], …] in order, joined where they overlap.
export function find_marks(text, filter) {
  if (last_marked.filter !== filter) {
    const values = parse_filter(filter).filter((t) => t.kind === 'text' && !t.negated).map((t) => t.value);
    last_marked = { filter, values };
  }
  const found = last_marked.values.flatMap((v) => find_all_loose(text, v)).sort((a, b) => a[0] - b[0]);
  const out = [];
  for (const [start, end] of found) {
    const last = out[out.length - 1];
    if (last && start <= last[1]) last[1] = Math.max(last[1], end);
    else out.push([start, end]);
  }
  return out;
}
