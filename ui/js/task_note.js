// A task's note: the lines of its text after the first. The list shows the
// first line as the task and the note under it in a quieter style, cut to
// its first line (with a mark when there is more) unless the task is
// selected or being edited, when it shows whole.

// { first, note, more }: the first line, the note ('' for none) as shown
// (whole, or its first line when `cut`), and whether the cut left lines out.
export function note_parts(shown, cut) {
  const nl = shown.indexOf('\n');
  if (nl < 0) return { first: shown, note: '', more: false };
  const first = shown.slice(0, nl);
  const note = shown.slice(nl + 1);
  if (!cut) return { first, note, more: false };
  const next = note.indexOf('\n');
  return next < 0 ? { first, note, more: false } : { first, note: note.slice(0, next), more: /\S/.test(note.slice(next + 1)) };
}
