// The shortcuts panel (Ctrl+/ or F1), drawn from the key table so that it
// always says what the keys do.

import { shortcut_groups } from './keymap.js';

export function draw_shortcuts(doc, panel) {
  const h = doc.createElement('h2');
  h.textContent = 'Keyboard shortcuts';
  const modes = doc.createElement('p');
  modes.className = 'modes';
  modes.textContent = 'A task is either being edited (framed, with a caret: typing goes into it) or selected ' +
    '(highlighted, no caret: Escape from editing, Shift+↑ or Shift+↓ for more). Keys marked “editing” or ' +
    '“selected” act only then; the others in both.';
  panel.append(h, modes);
  for (const group of shortcut_groups()) {
    const h3 = doc.createElement('h3');
    h3.textContent = group.name;
    const dl = doc.createElement('dl');
    for (const item of group.items) {
      const dt = doc.createElement('dt');
      item.keys.forEach((combo, i) => {
        if (i) {
          const or = doc.createElement('span');
          or.className = 'or';
          or.textContent = 'or';
          dt.append(or);
        }
        const kbd = doc.createElement('kbd');
        kbd.textContent = combo;
        dt.append(kbd);
      });
      const dd = doc.createElement('dd');
      dd.textContent = item.label;
      if (item.mode) {
        const mode = doc.createElement('span');
        mode.className = 'mode';
        mode.textContent = item.mode;
        dd.append(' ', mode);
      }
      dl.append(dt, dd);
    }
    panel.append(h3, dl);
  }
}
