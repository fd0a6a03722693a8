// What the page is on besides the tree, as one value: the cursor (the key of
// the task selected, or null) and its mode ('edit': typing in its text,
// 'row': the task selected), the zoom (the key of the task zoomed into, or
// null) with its mark (where it stands, to find it again: zoom.js), the
// filter text, whether done tasks are hidden, and the draft (the key of the
// untouched first task of an empty checklist, or null), and the task the
// cursor was on when the rows stopped showing any (a filter without a match),
// to go back to (`left`, or null). The controller
// holds it and replaces it whole, only through App.change.

const FIELDS = ['cursor', 'mode', 'zoom', 'zoom_mark', 'filter', 'hide_done', 'draft_key', 'left'];

export function page_state({ hide_done = false } = {}) {
  return Object.freeze({
    cursor: null, mode: 'edit', zoom: null, zoom_mark: null, filter: '', hide_done, draft_key: null, left: null,
  });
}

// `state` with `changes` made; `state` itself when they change nothing.
// A field it does not have is refused, so that a misspelt one is found.
export function changed(state, changes) {
  let same = true;
  for (const [name, value] of Object.entries(changes)) {
    if (!FIELDS.includes(name)) throw new Error(`The page state has no field ${name}`);
    if (state[name] !== value) same = false;
  }
  return same ? state : Object.freeze({ ...state, ...changes });
}
