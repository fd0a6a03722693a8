// Tasks on the system clipboard: as a Markdown checklist (text/plain, for
// any program), and exactly (ids, ticks, progress, creation times, folding,
// subtasks) for a paste into any Tickwell window. The exact form goes both
// under a type of its own and inside the HTML form (an attribute of its list,
// as base64 of the JSON), since engines keep a page's own types from other
// pages (another window is another origin) while they pass HTML on. A paste
// takes the exact form only when it goes with the plain text on the
// clipboard, so that a text copied since (by a program that left the HTML
// form behind) is never pasted as the tasks copied before.

import { adopt, plain } from './tree.js';
import { to_markdown } from './paste.js';
import { fresh_ids } from './tree_batch.js';

export const TASKS_TYPE = 'application/x-tickwell-tasks+json';
const ATTRIBUTE = 'data-tickwell-tasks';
const FORMAT = 'tickwell-tasks';

// The Markdown checklist of the branches `nodes`.
export const markdown_of = (nodes) => nodes.map((n) => to_markdown(n)).join('');

function to_base64(text) {
  const bytes = new TextEncoder().encode(text);
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

function from_base64(b64) {
  const binary = atob(b64);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
}

const escape_html = (text) => text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);

function html_list(nodes) {
  return `<ul>${nodes.map((n) => `<li>${n.done ? '☑' : '☐'} ${escape_html(n.text).replace(/\r\n?|\n/g, '<br>')}` +
    `${n.children.length ? html_list(n.children) : ''}</li>`).join('')}</ul>`;
}

// What a copy of the branches `nodes` puts on the clipboard, by type.
export function clipboard_forms(nodes) {
  const json = JSON.stringify({ format: FORMAT, version: 1, tasks: plain(nodes) });
  const html = `<div ${ATTRIBUTE}="${to_base64(json)}">${html_list(nodes)}</div>`;
  return { 'text/plain': markdown_of(nodes), 'text/html': html, [TASKS_TYPE]: json };
}

const same_text = (a, b) => a.replace(/\r\n?/g, '\n').trimEnd() === b.replace(/\r\n?/g, '\n').trimEnd();

function parse_exact(json) {
  let data;
  try {
    data = JSON.parse(json);
  } catch {
    return null;
  }
  if (!data || data.format !== FORMAT || !Array.isArray(data.tasks) || !data.tasks.length) return null;
  return data.tasks;
}

// The task records copied exactly, from `get(type)` (the clipboard's text of
// a type, '' when it has none), or null when the clipboard holds no tasks
// copied by Tickwell or its plain text is not theirs.
export function read_exact(get) {
  let tasks = parse_exact(get(TASKS_TYPE) || '');
  if (!tasks) {
    const m = new RegExp(`${ATTRIBUTE}="([A-Za-z0-9+/=\\s]+)"`).exec(get('text/html') || '');
    try {
      tasks = m ? parse_exact(from_base64(m[1].replace(/\s+/g, ''))) : null;
    } catch {
      tasks = null;
    }
  }
  if (!tasks) return null;
  const text = get('text/plain') || '';
  const nodes = adopt(tasks);
  return nodes.length && same_text(markdown_of(nodes), text) ? nodes : null;
}

// The tasks read to go into the tree `roots`: those whose id is already
// there (or empty) get a new one, the others keep theirs.
export function for_tree(nodes, roots) {
  return fresh_ids(nodes, roots);
}
