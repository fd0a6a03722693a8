// The tasks selected together: a run of the rows shown, from the row where
// it was started (the anchor) to the cursor's row, both included. With no
// anchor, or the anchor on the cursor's row, only the cursor's task is
// selected. The anchor is a field of the page state (page_state.js) and
// never reaches the file.
//
// These are plain functions over the rows (each { key, depth }, top to
// bottom, as rows.js makes them) and the index of a key's row.

// The first and last index of the rows selected ({ from, to }), or null
// when no run of more than one row is selected.
export function selected_range(index, anchor, cursor) {
  if (anchor === null || cursor === null || anchor === cursor) return null;
  const a = index.get(anchor);
  const c = index.get(cursor);
  if (a === undefined || c === undefined) return null;
  return a < c ? { from: a, to: c } : { from: c, to: a };
}

// The rows from..to (both included) that no other row of the run lies
// above: a selected task whose parent is selected too goes with its parent,
// so that a branch is acted on once. In the order of the rows.
//
// Rows are shown in tree order (siblings perhaps reordered), so the parent
// of a row is the nearest row above it with a smaller depth: it lies in the
// run exactly when some row of the run above it is less deep.
export function top_most_rows(rows, from, to) {
  const out = [];
  let least = Infinity;
  for (let i = from; i <= to; i++) {
    const d = rows[i].depth;
    if (d <= least) {
      out.push(rows[i]);
      least = d;
    }
  }
  return out;
}

// The key of the row `step` rows from the cursor's (clamped to the rows),
// and the anchor the selection keeps: the cursor's row when none was set.
// Null when there is no cursor row.
export function extended(rows, index, anchor, cursor, step) {
  const c = cursor === null ? undefined : index.get(cursor);
  if (c === undefined || !rows.length) return null;
  const keep = anchor !== null && index.has(anchor) ? anchor : cursor;
  const i = Math.max(0, Math.min(rows.length - 1, c + step));
  return { anchor: keep, cursor: rows[i].key };
}

// The selection running from `anchor` (or the cursor, when there is no
// anchor shown) to the row of `key`: a shift-click.
export function extended_to(index, anchor, cursor, key) {
  if (!index.has(key)) return null;
  const keep = anchor !== null && index.has(anchor) ? anchor : cursor;
  return { anchor: keep === null ? key : keep, cursor: key };
}

// Compares two paths (child indexes from the roots) in tree order.
export function path_order(a, b) {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) if (a[i] !== b[i]) return a[i] - b[i];
  return a.length - b.length;
}
