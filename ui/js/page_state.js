// What the page is on besides the tree, as one value: the cursor (the key of
// the task selected, or null) and its mode ('edit': typing in its text,
// 'row': the task selected), the zoom (the key of the task zoomed into, or
// null) with its mark (where it stands, to find it again: zoom.js), the
// filter text, whether done tasks are hidden, and the draft (the key of the
// untouched first task of an empty checklist, or null), and the task the
// cursor was on when the rows stopped showing any (a filter without a match),
// to go back to (`left`, or null), the other end of a run of tasks selected
// together (`anchor`: the key of its first or last task, or null; the run
// ends at the cursor: selection.js), and whether done tasks show after the
// open ones (`done_last`, the display alone). The controller
// holds it and replaces it whole, only through App.change.

const FIELDS = ['cursor', 'mode', 'zoom', 'zoom_mark', 'filter', 'hide_done', 'draft_key', 'left', 'anchor', 'done_last'];

export function page_state({ hide_done = false } = {}) {
  return Object.freeze({
    cursor: null, mode: 'edit', zoom: null, zoom_mark: null, filter: '', hide_done, draft_key: null, left: null,
    anchor: null, done_last: false,
  });
}

// `state` with `changes` made; `state` itself when they change nothing.
// A field it does not have is refused, so that a misspelt one is found.
// The cursor moved without naming the anchor drops the selection (only a
// change that says where the run starts keeps one), and so does editing.
export function changed(state, changes) {
  // Editing a task (typing in it) ends the selection too.
  const moved = 'cursor' in changes && changes.cursor !== state.cursor;
  const editing = changes.mode === 'edit' && state.mode !== 'edit';
  if ((moved || editing) && !('anchor' in changes) && state.anchor !== null) changes = { ...changes, anchor: null };
  let same = true;
  for (const [name, value] of Object.entries(changes)) {
    if (!FIELDS.includes(name)) throw new Error(`The page state has no field ${name}`);
    if (state[name] !== value) same = false;
  }
  return same ? state : Object.freeze({ ...state, ...changes });
}
