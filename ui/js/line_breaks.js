// A task's text may hold line breaks of any kind ("\n", "\r\n", "\r": a file
// written elsewhere). Its field shows each as "\n" (what a text area keeps),
// so an edit in the field is carried back onto the stored text: only the
// part the user changed changes, and every other line break stays as stored.

const BREAK = /\r\n?/g;

// The text as the field shows it: every line break as "\n".
export function display_text(stored) {
  return stored.indexOf('\r') < 0 ? stored : stored.replace(BREAK, '\n');
}

// A text longer than this many characters is shown in part, and its field
// takes no typing: a field laid out with megabytes of text would hold the
// page up for minutes. The task keeps its whole text, and saves it whole.
export const MAX_SHOWN_TEXT = 20000;

export function is_cut(stored) {
  return stored.length > MAX_SHOWN_TEXT;
}

// What a task's field shows: its display text, or for a text too long to
// show its beginning and a note of how long it is.
export function shown_text(stored) {
  if (!is_cut(stored)) return display_text(stored);
  const count = stored.length.toLocaleString('en-US');
  return `${display_text(stored.slice(0, MAX_SHOWN_TEXT))}…\n[Shown in part: ${count} characters in all, too long to edit here]`;
}

// The place in `stored` of place `at` in its display text.
export function stored_index(stored, at) {
  if (stored.indexOf('\r') < 0) return at;
  let d = 0;
  let s = 0;
  while (d < at && s < stored.length) {
    s += stored[s] === '\r' && stored[s + 1] === '\n' ? 2 : 1;
    d++;
  }
  return s;
}

// The stored text after the field's text went from display_text(stored) to
// `shown`: the one changed stretch (found from the common start and end) is
// replaced, and the rest is kept as stored.
export function apply_edit(stored, shown) {
  const before = display_text(stored);
  if (before === shown) return stored;
  if (before === stored) return shown;
  let start = 0;
  const max = Math.min(before.length, shown.length);
  while (start < max && before[start] === shown[start]) start++;
  let end = 0;
  while (end < max - start && before[before.length - 1 - end] === shown[shown.length - 1 - end]) end++;
  const from = stored_index(stored, start);
  const to = stored_index(stored, before.length - end);
  return stored.slice(0, from) + shown.slice(start, shown.length - end) + stored.slice(to);
}
