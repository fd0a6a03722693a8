// Text to tasks and back: several pasted lines become tasks, their
// indentation becoming nesting; a branch copies out as a Markdown checklist.

import { completion, is_done, new_task } from './tree.js';

const TAB_WIDTH = 4;

// "- [ ] x", "* [x] x", "+ x", "1. x", "1) x", "[ ] x": the marker and an
// optional check box before the text.
const MARKER = /^(?:[-*+•]|\d{1,9}[.)])(?:\s+|$)/;
const CHECKBOX = /^\[( |x|X)\](?:\s+|$)/;
const PROGRESS = /\s+\((\d{1,3})%\)$/;

function indent_width(line) {
  let w = 0;
  for (const ch of line) {
    if (ch === ' ') w += 1;
    else if (ch === '\t') w += TAB_WIDTH - (w % TAB_WIDTH);
    else break;
  }
  return w;
}

// One line's parts: its indentation width, text, done flag and progress, or
// null for a blank line.
export function parse_line(line) {
  const body = line.replace(/\s+$/u, '');
  const text0 = body.trimStart();
  if (!text0) return null;
  let text = text0;
  let done = false;
  const m = MARKER.exec(text);
  if (m) text = text.slice(m[0].length);
  const c = CHECKBOX.exec(text);
  if (c) {
    done = c[1] !== ' ';
    text = text.slice(c[0].length);
  }
  // A checklist item ends with its progress as copied out: "(40%)".
  let progress = 0;
  const p = c ? PROGRESS.exec(text) : null;
  if (p && Number(p[1]) <= 100) {
    progress = Number(p[1]);
    text = text.slice(0, p.index);
  }
  return { indent: indent_width(body), text, done, progress, checkbox: !!c, marker: !!m };
}

// Turns pasted text into a list of new tasks. A line indented deeper than
// the line above becomes its child; a line indented less climbs back to the
// nearest line at or below its indentation. Blank lines are skipped.
export function parse_paste(text, now = Date.now()) {
  const roots = [];
  const stack = []; // { indent, task }, shallowest first
  for (const raw of text.split(/\r\n|\r|\n/)) {
    const line = parse_line(raw);
    if (!line) continue;
    // A plain line indented under a checklist item goes on with its text,
    // as a copied text of several lines does.
    const last = stack[stack.length - 1];
    if (last && last.checkbox && !line.marker && !line.checkbox && line.indent > last.indent) {
      last.task.text += `\n${line.text}`;
      continue;
    }
    const task = new_task(line.text, now);
    task.done = line.done;
    task.progress = line.progress;
    while (stack.length && stack[stack.length - 1].indent >= line.indent) stack.pop();
    if (stack.length) stack[stack.length - 1].task.children.push(task);
    else roots.push(task);
    stack.push({ indent: line.indent, task, checkbox: line.checkbox });
  }
  return settle(roots);
}

// Pasted tasks as the completion rule has them: a task at 100% is ticked,
// and a task with subtasks is ticked exactly when they all are.
function settle(tasks) {
  for (const t of tasks) {
    settle(t.children);
    t.done = is_done(t);
  }
  return tasks;
}

// Whether a paste should become tasks rather than text typed into one task.
export function is_multiline(text) {
  return /\S[^\r\n]*(\r\n|\r|\n)\s*\S/.test(text);
}

// A Markdown checklist of `node` and its subtree, two spaces per level,
// one line each, ending with a newline; a task's progress, when set, after
// its text: "- [ ] Phone charger (40%)". A line break in a text continues
// the item on the next line, indented under it.
export function to_markdown(node, depth = 0) {
  const pad = '  '.repeat(depth);
  const text = node.text.replace(/\r\n?|\n/g, `\n${pad}  `);
  const own = node.children.length ? 0 : completion(node);
  const progress = own > 0 && own < 100 ? ` (${own}%)` : '';
  const line = `${pad}- [${is_done(node) ? 'x' : ' '}] ${text}${progress}\n`;
  return line + node.children.map((c) => to_markdown(c, depth + 1)).join('');
}
