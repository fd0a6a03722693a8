// The agenda's groups: the open dated tasks of every checklist (as the
// program's list_dated_tasks gives them, by due day) under Overdue, Today,
// Tomorrow, This week (the five days after tomorrow) and Later; a task whose
// start day (`t:`) is after today is left out.

import { add_to_day, read_task_tokens } from './task_tokens.js';

export const AGENDA_GROUPS = ['Overdue', 'Today', 'Tomorrow', 'This week', 'Later'];

export function group_of(due, today) {
  const day = due.slice(0, 10);
  if (day < today) return 'Overdue';
  if (day === today) return 'Today';
  if (day === add_to_day(today, 1, 'd')) return 'Tomorrow';
  if (day <= add_to_day(today, 6, 'd')) return 'This week';
  return 'Later';
}

// [{name, tasks}] in AGENDA_GROUPS order, empty groups left out; each
// group's tasks in the order given.
export function agenda_groups(dated, today) {
  const groups = new Map(AGENDA_GROUPS.map((name) => [name, []]));
  for (const task of dated) {
    const start = read_task_tokens(task.text).start;
    if (start && start > today) continue;
    groups.get(group_of(task.due, today)).push(task);
  }
  return [...groups].filter(([, tasks]) => tasks.length).map(([name, tasks]) => ({ name, tasks }));
}
