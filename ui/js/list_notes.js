// What the page says about tasks it does not show: the note under a list
// with done tasks hidden, and the text of a list that shows no task. Both
// read the counts the status bar reads (tree.subtree_counts).


// The note under the list while done tasks are hidden (`hide_done`), or ''
// when none are.
export function hidden_note(s, hide_done) {
  if (!hide_done || !s.hidden_done) return '';
  return `${s.hidden_done} completed ${s.hidden_done === 1 ? 'task' : 'tasks'} hidden`;
}

// The text of a list (or a branch zoomed into) that shows no task.
export function empty_text(s, { filtering = false, zoomed = false } = {}) {
  if (filtering) return 'No task matches the filter.';
  if (!s.total) return zoomed ? 'No subtasks yet.' : 'No tasks yet.';
  // A done task's subtasks are all done (tree.is_done): none open is hidden.
  return s.total === 1 ? 'The one task is done and hidden.' : `All ${s.total} tasks are done and hidden.`;
}
