// A list to pick from as you type, over the page: the quick switcher and the
// search across checklists are each one. The text field keeps the keyboard;
// the keys of the key table's 'picker' scope move through the choices, act
// on the chosen one or close it, as a click elsewhere does.

import { KEYMAP, action_for, combo_of, display_combo } from './keymap.js';

export class Picker {
  // `page`: what a picker needs of the page (App.pickers): `doc`, `$` (an
  // element by id), `busy()`, `focus_cursor(caret)` and `run(action)`.
  // `id`: the element's id in the page (with "-input" and "-list" inside);
  // `on_input(query)` is called as the text changes; `on_action(name,
  // option)` runs a key table action on the chosen option (or null).
  constructor(page, id, { on_input, on_action }) {
    this.page = page;
    this.el = page.$(id);
    this.input = page.$(`${id}-input`);
    this.list = page.$(`${id}-list`);
    this.id = id;
    this.on_input = on_input;
    this.on_action = on_action;
    this.options = [];  // what can be chosen, in the order shown
    this.chosen = -1;
  }

  bind() {
    // The line of keys under the list, from the key table.
    this.page.$(`${this.id}-keys`).textContent = KEYMAP
      .filter((e) => e.hint && e.in.includes(this.id))
      .map((e) => `${display_combo(e.keys[0])} ${e.hint}`)
      .join(' · ');
    this.input.addEventListener('input', () => this.on_input(this.input.value));
    this.el.addEventListener('keydown', (e) => this.on_key(e));
    this.list.addEventListener('mousemove', (e) => {
      const i = this.index_of(e.target);
      if (i >= 0 && i !== this.chosen) this.choose(i);
    });
    this.list.addEventListener('click', (e) => {
      const i = this.index_of(e.target);
      if (i < 0) return;
      this.choose(i);
      this.act('pick_open');
    });
    // The text field keeps the keyboard while the list is clicked.
    this.list.addEventListener('mousedown', (e) => e.preventDefault());
    this.page.doc.addEventListener('mousedown', (e) => {
      if (this.is_open() && !this.el.contains(e.target)) this.close(false);
    }, true);
  }

  is_open() {
    return !this.el.hidden;
  }

  // Opens it empty, until its owner shows what `query` finds.
  open(query = '') {
    this.show([]);
    this.el.hidden = false;
    this.input.value = query;
    this.input.focus();
    this.input.select();
    this.on_input(query);
  }

  // Closes it; `refocus`: the keyboard goes back to the list.
  close(refocus = true) {
    if (!this.is_open()) return;
    this.el.hidden = true;
    this.input.removeAttribute('aria-activedescendant');
    if (refocus) this.page.focus_cursor(null);
  }

  // Shows `rows`: each { option, content } (a choice, drawn by `content`, an
  // element or text) or { heading } (a line that cannot be chosen), the
  // first choice chosen.
  show(rows) {
    const doc = this.page.doc;
    this.options = [];
    const items = rows.map((row) => {
      const item = doc.createElement('div');
      if (row.heading !== undefined) {
        item.className = 'picker-heading';
        item.setAttribute('role', 'presentation');
        item.textContent = row.heading;
        return item;
      }
      item.className = 'picker-option';
      item.setAttribute('role', 'option');
      item.id = `${this.id}-option-${this.options.length}`;
      item.dataset.index = String(this.options.length);
      item.append(row.content);
      this.options.push(row.option);
      return item;
    });
    this.list.replaceChildren(...items);
    this.list.scrollTop = 0;
    this.choose(this.options.length ? 0 : -1);
  }

  // The option chosen now, or null.
  current() {
    return this.chosen >= 0 ? this.options[this.chosen] : null;
  }

  choose(i) {
    const before = this.list.querySelector('[aria-selected="true"]');
    if (before) before.setAttribute('aria-selected', 'false');
    this.chosen = i;
    const item = i >= 0 ? this.list.querySelector(`[data-index="${i}"]`) : null;
    if (!item) {
      this.input.removeAttribute('aria-activedescendant');
      return;
    }
    item.setAttribute('aria-selected', 'true');
    this.input.setAttribute('aria-activedescendant', item.id);
    item.scrollIntoView({ block: 'nearest' });
  }

  move(delta) {
    const n = this.options.length;
    if (n) this.choose((this.chosen + delta + n) % n);
  }

  index_of(target) {
    const item = target.closest && target.closest('.picker-option');
    return item ? Number(item.dataset.index) : -1;
  }

  // Runs a key table action of the 'picker' scope on the chosen option.
  act(name) {
    this.on_action(name, this.current());
  }

  // Keys in the picker stay in it: the key table's 'picker' keys act (its
  // actions come back here through act, move and close), and the text field
  // takes the rest.
  on_key(e) {
    e.stopPropagation();
    if (e.isComposing || e.keyCode === 229 || this.page.busy()) return;
    const found = action_for(combo_of(e), 'picker');
    if (!found) return;
    e.preventDefault();
    this.page.run(found.action);
  }
}
