// Text to tasks and back: several pasted lines become tasks, their
// indentation becoming nesting; a branch copies out as a Markdown checklist.

import { new_task } from './tree.js';

const TAB_WIDTH = 4;

// "- [ ] x", "* [x] x", "+ x", "1. x", "1) x", "[ ] x": the marker and an
// optional check box before the text.
const MARKER = /^(?:[-*+•]|\d{1,9}[.)])(?:\s+|$)/;
const CHECKBOX = /^\[( |x|X)\](?:\s+|$)/;

function indent_width(line) {
  let w = 0;
  for (const ch of line) {
    if (ch === ' ') w += 1;
    else if (ch === '\t') w += TAB_WIDTH - (w % TAB_WIDTH);
    else break;
  }
  return w;
}

// One line's parts: its indentation width, text and done flag, or null
// for a blank line.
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
  return { indent: indent_width(body), text, done };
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
    const task = new_task(line.text, now);
    task.done = line.done;
    while (stack.length && stack[stack.length - 1].indent >= line.indent) stack.pop();
    if (stack.length) stack[stack.length - 1].task.children.push(task);
    else roots.push(task);
    stack.push({ indent: line.indent, task });
  }
  return roots;
}

// Whether a paste should become tasks rather than text typed into one task.
export function is_multiline(text) {
  return /\S[^\r\n]*(\r\n|\r|\n)\s*\S/.test(text);
}

// A Markdown checklist of `node` and its subtree, two spaces per level,
// one line each, ending with a newline.
export function to_markdown(node, depth = 0) {
  const line = `${'  '.repeat(depth)}- [${node.done ? 'x' : ' '}] ${node.text}\n`;
  return line + node.children.map((c) => to_markdown(c, depth + 1)).join('');
}
