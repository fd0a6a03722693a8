// The one table of keys: the key handling looks actions up here and the
// shortcuts panel is drawn from it, so the two never disagree.
//
// scope: 'edit' while typing in a task, 'row' while a task is selected
// (Escape), 'task' for both, 'empty' while the list shows no task (and no
// filter is on), 'list' for 'row' and 'empty' (in the list, not typing),
// 'page' anywhere but in the page's other text fields (the filter, the
// name), 'global' anywhere; 'picker' in an open switcher, search or history alone. An entry with `menu` is also an item of the
// task menu (named by `menu` when that is a text); `menu_end` puts it last,
// apart from the others.

export const KEYMAP = [
  { group: 'Write', action: 'new_below', keys: ['Enter'], scope: 'edit', label: 'New task below (splits at the cursor)', menu: 'New task below' },
  { group: 'Write', action: 'start_list', keys: ['Enter'], scope: 'empty', label: 'Start an empty list (or just type)' },
  // The text field's own Shift+Enter: a line break, kept as typed.
  { group: 'Write', action: 'line_break', keys: ['Shift+Enter'], scope: 'edit', label: 'Line break in the task', display_only: true },
  { group: 'Write', action: 'new_child', keys: ['Shift+Enter'], scope: 'row', label: 'New subtask of the selected task', menu: 'New subtask' },
  { group: 'Write', action: 'edit', keys: ['Enter'], scope: 'row', label: 'Edit the selected task' },
  { group: 'Write', action: 'select', keys: ['Escape'], scope: 'edit', label: 'Stop editing, select the task' },
  { group: 'Write', action: 'join_above', keys: ['Backspace'], scope: 'edit', label: 'At the start of a task: join it to the one above' },
  { group: 'Write', action: 'join_below', keys: ['Delete'], scope: 'edit', label: 'At the end of a task: join the next one to it' },
  { group: 'Write', action: 'delete', keys: ['Ctrl+Shift+Backspace'], scope: 'task', label: 'Delete the task and its subtasks', menu: true, menu_end: true },
  { group: 'Write', action: 'delete', keys: ['Delete'], scope: 'row', label: 'Delete the selected task' },
  { group: 'Write', action: 'undo', keys: ['Ctrl+Z'], scope: 'page', label: 'Undo' },
  { group: 'Write', action: 'redo', keys: ['Ctrl+Shift+Z', 'Ctrl+Y'], scope: 'page', label: 'Redo' },

  { group: 'Arrange', action: 'indent', keys: ['Tab'], scope: 'task', label: 'Indent (make a subtask)', menu: 'Indent' },
  { group: 'Arrange', action: 'outdent', keys: ['Shift+Tab'], scope: 'task', label: 'Outdent', menu: true },
  { group: 'Arrange', action: 'move_up', keys: ['Ctrl+Shift+ArrowUp'], scope: 'task', label: 'Move up', menu: true },
  { group: 'Arrange', action: 'move_down', keys: ['Ctrl+Shift+ArrowDown'], scope: 'task', label: 'Move down', menu: true },
  { group: 'Arrange', action: 'toggle_collapse', keys: ['Ctrl+.'], scope: 'task', label: 'Collapse or expand the task', menu: 'Collapse or expand' },
  { group: 'Arrange', action: 'toggle_all', keys: ['Ctrl+Shift+.'], scope: 'page', label: 'Collapse or expand all' },
  { group: 'Arrange', action: 'task_menu', keys: ['Shift+F10', 'ContextMenu'], scope: 'task', label: 'The task\'s menu' },
  { group: 'Arrange', action: 'move_to', keys: ['Ctrl+M'], scope: 'task', label: 'Move the task to another checklist', menu: 'Move to…' },
  { group: 'Arrange', action: 'copy_markdown', keys: ['Ctrl+Shift+C'], scope: 'task', label: 'Copy the branch as a Markdown checklist', menu: 'Copy as Markdown' },
  { group: 'Arrange', action: 'duplicate', keys: [], scope: 'task', label: 'Duplicate the task with its subtasks, below itself', menu: 'Duplicate' },
  { group: 'Arrange', action: 'sort_branch', keys: ['Alt+S'], scope: 'task', label: 'Sort the subtasks: A–Z, open first, by due date or by priority', menu: 'Sort subtasks…' },
  { group: 'Arrange', action: 'sort_all', keys: ['Alt+Shift+S'], scope: 'page', label: 'Sort the whole list (zoomed in: the branch shown)' },

  { group: 'Select', action: 'select_down', keys: ['Shift+ArrowDown'], scope: 'task', label: 'Select the task below too' },
  { group: 'Select', action: 'select_up', keys: ['Shift+ArrowUp'], scope: 'task', label: 'Select the task above too' },
  { group: 'Select', action: 'select_to', keys: ['Shift+Click'], scope: 'task', label: 'Select every task up to the one clicked', display_only: true },
  { group: 'Select', action: 'select_all', keys: ['Ctrl+A'], scope: 'row', label: 'Select every task shown' },
  { group: 'Select', action: 'clear_selection', keys: ['Escape'], scope: 'row', label: 'Clear the selection', display_only: true },
  { group: 'Select', action: 'cut', keys: ['Ctrl+X'], scope: 'row', label: 'Cut the selected tasks with their subtasks', menu: 'Cut' },
  { group: 'Select', action: 'copy', keys: ['Ctrl+C'], scope: 'task', label: 'Copy the selected tasks with their subtasks (while typing: with no text selected)', menu: 'Copy' },
  // The page's paste event does it (clipboard.js).
  { group: 'Select', action: 'paste', keys: ['Ctrl+V'], scope: 'row', label: 'Paste tasks below the selected task', display_only: true },

  { group: 'Tick', action: 'toggle_done', keys: ['Ctrl+Enter'], scope: 'task', label: 'Mark done or not done', menu: true },
  { group: 'Tick', action: 'toggle_done', keys: ['Space'], scope: 'row', label: 'Mark the selected task done or not done' },
  { group: 'Tick', action: 'progress_digit', keys: ['Alt+1 … Alt+9'], scope: 'task', label: 'Progress 10% … 90%', display_only: true },
  { group: 'Tick', action: 'progress_0', keys: ['Alt+0'], scope: 'task', label: 'Progress 0%' },
  { group: 'Tick', action: 'progress_100', keys: ['Alt+Shift+0'], scope: 'task', label: 'Progress 100%' },
  { group: 'Tick', action: 'progress_up', keys: ['Alt+='], scope: 'task', label: 'Progress +10%' },
  { group: 'Tick', action: 'progress_down', keys: ['Alt+-'], scope: 'task', label: 'Progress −10%' },
  { group: 'Tick', action: 'reset_branch', keys: ['Alt+R'], scope: 'task', label: 'Reset the branch: no ticks, no progress', menu: true },
  { group: 'Tick', action: 'reset_all', keys: ['Alt+Shift+R'], scope: 'page', label: 'Reset the whole list: no ticks, no progress' },

  { group: 'Move around', action: 'prev', keys: ['ArrowUp'], scope: 'task', label: 'Previous task' },
  { group: 'Move around', action: 'next', keys: ['ArrowDown'], scope: 'task', label: 'Next task' },
  { group: 'Move around', action: 'first', keys: ['Home'], scope: 'row', label: 'First task' },
  { group: 'Move around', action: 'last', keys: ['End'], scope: 'row', label: 'Last task' },
  { group: 'Move around', action: 'collapse_or_parent', keys: ['ArrowLeft'], scope: 'row', label: 'Collapse, or go to the parent' },
  { group: 'Move around', action: 'expand_or_child', keys: ['ArrowRight'], scope: 'row', label: 'Expand, or go to the first subtask' },
  { group: 'Move around', action: 'zoom_in', keys: ['Alt+ArrowRight', 'Ctrl+]'], scope: 'task', label: 'Zoom into the task: its subtasks alone' },
  { group: 'Move around', action: 'zoom_out', keys: ['Alt+ArrowLeft', 'Ctrl+['], scope: 'page', label: 'Zoom out one level' },
  { group: 'Move around', action: 'back_out', keys: ['Escape'], scope: 'list', label: 'Zoom out, or leave focus mode, when not typing' },
  { group: 'Move around', action: 'filter', keys: ['Ctrl+F'], scope: 'global', label: 'Filter tasks as you type' },
  { group: 'Move around', action: 'hide_done', keys: ['Ctrl+H'], scope: 'global', label: 'Hide or show completed tasks' },
  { group: 'Move around', action: 'done_last', keys: ['Ctrl+Shift+D'], scope: 'page', label: 'Done tasks at the bottom (the view only: the file keeps its order)' },

  { group: 'Checklists', action: 'switcher', keys: ['Ctrl+O'], scope: 'global', label: 'Open another checklist: type to find it, or to name a new one' },
  { group: 'Checklists', action: 'search_all', keys: ['Ctrl+Shift+F'], scope: 'global', label: 'Search the tasks of every checklist' },
  { group: 'Checklists', action: 'agenda', keys: ['Ctrl+Shift+A'], scope: 'global', label: 'Agenda: the tasks with a due day in every checklist' },
  { group: 'Checklists', action: 'version_history', keys: ['Ctrl+Shift+H'], scope: 'global', label: 'History: earlier versions of the checklist, to restore one' },
  { group: 'Checklists', action: 'new_checklist', keys: ['Ctrl+N'], scope: 'global', label: 'New checklist' },
  { group: 'Checklists', action: 'print', keys: ['Ctrl+P'], scope: 'global', label: 'Print the checklist as the list shows it' },
  { group: 'Checklists', action: 'rename', keys: ['F2'], scope: 'global', label: 'Rename the checklist' },
  { group: 'Checklists', action: 'close_window', keys: ['Ctrl+Q', 'Ctrl+W'], scope: 'global', label: 'Close the window, as its close button does' },
  // The keys of the switcher, the search and the history while one is open;
  // `hint` and `in` put a key in the line of keys under the list (picker.js).
  { group: 'Checklists', action: 'pick_next', keys: ['ArrowDown'], scope: 'picker', label: 'In the switcher, the search or the history: next' },
  { group: 'Checklists', action: 'pick_previous', keys: ['ArrowUp'], scope: 'picker', label: 'In the switcher, the search or the history: previous' },
  { group: 'Checklists', action: 'pick_open', keys: ['Enter'], scope: 'picker', label: 'In the switcher, the search or the agenda: open it', hint: 'opens', in: ['switcher', 'search', 'agenda'] },
  { group: 'Checklists', action: 'pick_tick', keys: ['Ctrl+Enter'], scope: 'picker', label: 'In the agenda: tick the task (Space too)', hint: 'or Space ticks', in: ['agenda'] },
  // The same key, its action run by the history's own list.
  { group: 'Checklists', action: 'pick_restore', keys: ['Enter'], scope: 'picker', label: 'In the history: restore that version (Ctrl+Z takes it back)', hint: 'restores', in: ['history'], display_only: true },
  { group: 'Checklists', action: 'pick_rename', keys: ['F2'], scope: 'picker', label: 'In the switcher: rename the checklist', hint: 'renames', in: ['switcher'] },
  { group: 'Checklists', action: 'pick_trash', keys: ['Ctrl+Delete'], scope: 'picker', label: 'In the switcher: move the checklist to the trash', hint: 'moves to the trash', in: ['switcher'] },
  { group: 'Checklists', action: 'pick_duplicate', keys: ['Ctrl+D'], scope: 'picker', label: 'In the switcher: duplicate the checklist', hint: 'duplicates', in: ['switcher'] },
  { group: 'Checklists', action: 'pick_template', keys: ['Ctrl+T'], scope: 'picker', label: 'In the switcher: use the checklist as a template (a copy, all unticked)', hint: 'uses as template', in: ['switcher'] },
  { group: 'Checklists', action: 'pick_close', keys: ['Escape'], scope: 'picker', label: 'In the switcher, the search, the agenda or the history: close', hint: 'closes', in: ['switcher', 'search', 'agenda', 'history'] },

  { group: 'View', action: 'shortcuts', keys: ['Ctrl+/', 'F1'], scope: 'global', label: 'Show or hide these shortcuts' },
  { group: 'View', action: 'focus_mode', keys: ['Ctrl+Shift+M'], scope: 'global', label: 'Focus mode' },
  { group: 'View', action: 'theme', keys: ['Ctrl+Shift+L'], scope: 'global', label: 'Light or dark theme' },
  { group: 'View', action: 'status', keys: ['Ctrl+Shift+S'], scope: 'global', label: 'Show or hide the status bar' },
  { group: 'View', action: 'status_theme', keys: ['Ctrl+Shift+T'], scope: 'global', label: 'Next status bar style' },
];

const CODE_KEYS = {
  Period: '.', Comma: ',', Slash: '/', Equal: '=', Minus: '-', Backquote: '`',
  BracketLeft: '[', BracketRight: ']', Semicolon: ';', Quote: "'", Backslash: '\\',
  NumpadAdd: '=', NumpadSubtract: '-',
};

// The combo of a keyboard event as the table writes it ("Ctrl+Shift+ArrowUp",
// "Alt+1", "Space"). Digits and punctuation come from the key's position, so
// that Shift or Alt turning "0" into ")" or "º" does not change the combo.
// A key the engine cannot name (WebKitGTK reports Shift+Tab, GTK's
// ISO_Left_Tab, as "Unidentified") is named by its position.
export function combo_of(e) {
  let key;
  if (/^Digit\d$/.test(e.code) || /^Numpad\d$/.test(e.code)) key = e.code.slice(-1);
  else if (CODE_KEYS[e.code]) key = CODE_KEYS[e.code];
  else if (!e.key || e.key === 'Unidentified') key = /^Key[A-Z]$/.test(e.code) ? e.code.slice(3) : e.code;
  else if (e.key === ' ') key = 'Space';
  else if (e.key && e.key.length === 1) key = /^[a-z]$/i.test(e.key) ? e.key.toUpperCase() : e.key;
  else if (/^Key[A-Z]$/.test(e.code) && (e.ctrlKey || e.altKey || e.metaKey)) key = e.code.slice(3);
  else key = e.key;
  const mods = [];
  if (e.ctrlKey || e.metaKey) mods.push('Ctrl');
  if (e.altKey) mods.push('Alt');
  if (e.shiftKey) mods.push('Shift');
  return [...mods, key].join('+');
}

// Where the focus is, and the scopes of the table's entries that apply there.
export const SCOPES = {
  edit: ['edit', 'task', 'page', 'global'],
  row: ['row', 'task', 'list', 'page', 'global'],
  empty: ['empty', 'list', 'page', 'global'],
  other: ['page', 'global'],
  field: ['global'],
  picker: ['picker'],
};

// The action for `combo` where the focus is (`where`: 'edit', 'row', 'empty',
// 'field' for another text field, 'picker', or 'other'), or null. Alt+1 … Alt+9 give { action: 'progress', value }.
export function action_for(combo, where) {
  const digit = /^Alt\+([1-9])$/.exec(combo);
  if (digit && (where === 'edit' || where === 'row')) return { action: 'progress', value: Number(digit[1]) * 10 };
  const scopes = SCOPES[where] || SCOPES.other;
  for (const entry of KEYMAP) {
    if (entry.display_only || !scopes.includes(entry.scope)) continue;
    if (entry.keys.includes(combo)) return { action: entry.action };
  }
  return null;
}

const KEY_NAMES = { ArrowUp: '↑', ArrowDown: '↓', ArrowLeft: '←', ArrowRight: '→' };

// A combo as people read it: "Ctrl+Shift+↑".
export function display_combo(combo) {
  return combo.split('+').map((part) => KEY_NAMES[part] || part).join('+');
}

// Where a key acts, as the shortcuts panel says it: typing in a task
// ('editing'), on the tasks selected (highlighted, no caret: 'selected'),
// or both (''), and so on.
const MODES = { edit: 'editing', row: 'selected', list: 'selected', empty: 'empty list', picker: 'in a list' };

export const mode_of = (scope) => MODES[scope] || '';

// The table grouped for the shortcuts panel, with the combos as shown and
// the mode each acts in; an entry without keys (a menu item alone) is left
// out.
export function shortcut_groups() {
  const groups = new Map();
  for (const entry of KEYMAP) {
    if (!entry.keys.length) continue;
    if (!groups.has(entry.group)) groups.set(entry.group, []);
    groups.get(entry.group).push({ keys: entry.keys.map(display_combo), label: entry.label, mode: mode_of(entry.scope) });
  }
  return [...groups].map(([name, items]) => ({ name, items }));
}
