// What the page says about tasks it does not show: the note under a list
// with done tasks hidden, and the text of a list that shows no task. Both
// read the counts the status bar reads (tree.subtree_counts).

const tasks = (n) => `${n} ${n === 1 ? 'task' : 'tasks'}`;

// The note under the list while done tasks are hidden (`hide_done`), or ''
// when none are.
export function hidden_note(s, hide_done) {
  if (!hide_done || !s.hidden_done) return '';
  const open = s.hidden_open ? `, with ${s.hidden_open} open ${s.hidden_open === 1 ? 'subtask' : 'subtasks'} under them` : '';
  return `${s.hidden_done} completed ${s.hidden_done === 1 ? 'task' : 'tasks'} hidden${open}`;
}

// The text of a list (or a branch zoomed into) that shows no task.
export function empty_text(s, { filtering = false, zoomed = false } = {}) {
  if (filtering) return 'No task matches the filter.';
  if (!s.total) return zoomed ? 'No subtasks yet.' : 'No tasks yet.';
  if (!s.hidden_open) return s.total === 1 ? 'The one task is done and hidden.' : `All ${s.total} tasks are done and hidden.`;
  return `All ${tasks(s.total)} are hidden: ${s.hidden_done} completed, and ${s.hidden_open} open under them.`;
}
