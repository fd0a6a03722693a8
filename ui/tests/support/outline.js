// The outline notation the tests write task trees in: "a(b,c(d)),e" is task
// a with subtasks b and c, c with subtask d, and then task e. Written with
// marks, a done task has "+" before its text, a task with progress "%n"
// after it, and a collapsed one "^".

export const ALL_MARKS = ['done', 'progress', 'collapsed'];

// `tasks` (records with text, done, progress, collapsed, children) in the
// notation, with the marks named in `marks`.
export function outline_of(tasks, marks = ALL_MARKS) {
  return tasks.map((t) => (marks.includes('done') && t.done ? '+' : '') + t.text +
    (marks.includes('progress') && t.progress ? `%${t.progress}` : '') +
    (marks.includes('collapsed') && t.collapsed ? '^' : '') +
    (t.children.length ? `(${outline_of(t.children, marks)})` : '')).join(',');
}

// The task records an outline without marks describes, open and without
// progress; each task's id is its text.
export function tasks_from_outline(src) {
  let i = 0;
  const list = () => {
    const out = [];
    while (i < src.length && src[i] !== ')') {
      let name = '';
      while (i < src.length && !'(),'.includes(src[i])) name += src[i++];
      const t = { id: name, text: name, done: false, progress: 0, created_at: 1, collapsed: false, children: [] };
      if (src[i] === '(') { i++; t.children = list(); i++; }
      out.push(t);
      if (src[i] === ',') i++;
    }
    return out;
  };
  return list();
}

// The task records an outline with marks describes ("+a%40^(b)": a done,
// at 40%, collapsed); each task's id is its text without the marks.
export function tasks_from_marked_outline(src) {
  const mark = (t) => {
    const m = /^(\+?)(.*?)(?:%(\d+))?(\^?)$/.exec(t.text);
    const out = { ...t, id: m[2], text: m[2], done: m[1] === '+', progress: m[3] ? Number(m[3]) : 0,
                  collapsed: m[4] === '^', children: t.children.map(mark) };
    return out;
  };
  return tasks_from_outline(src).map(mark);
}
