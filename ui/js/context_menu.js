// The task menu: a right-click on a task, or Shift+F10 / the menu key, shows
// the task's actions from the key table (its entries marked `menu`), each
// with its key. Elsewhere the engine's generic menu is kept away, except in
// the page's own text fields, where cut and paste belong.

import { KEYMAP, display_combo } from './keymap.js';

// The menu's items in table order, those marked `menu_end` last:
// { action, label, keys, end }.
export function menu_items() {
  const items = KEYMAP.filter((e) => e.menu).map((e) => ({
    action: e.action,
    label: typeof e.menu === 'string' ? e.menu : e.label,
    keys: e.keys.length ? display_combo(e.keys[0]) : '',
    end: e.menu_end === true,
  }));
  return [...items.filter((i) => !i.end), ...items.filter((i) => i.end)];
}

export class ContextMenu {
  constructor(app) {
    this.app = app;
    this.el = app.$('menu');
    this.items = [];
  }

  bind() {
    const d = this.app.doc;
    this.draw();
    d.addEventListener('contextmenu', (e) => this.on_contextmenu(e));
    this.el.addEventListener('keydown', (e) => this.on_key(e));
    this.el.addEventListener('click', (e) => {
      const item = e.target.closest('[data-action]');
      if (item) this.choose(item.dataset.action);
    });
    // Clicking or focusing anywhere else closes it.
    d.addEventListener('mousedown', (e) => {
      if (!this.el.hidden && !this.el.contains(e.target)) this.close(false);
    }, true);
    this.el.addEventListener('focusout', (e) => {
      if (!this.el.hidden && !this.el.contains(e.relatedTarget)) this.close(false);
    });
  }

  draw() {
    const d = this.app.doc;
    for (const item of menu_items()) {
      const b = d.createElement('button');
      b.type = 'button';
      b.className = item.end ? 'menu-item end' : 'menu-item';
      b.setAttribute('role', 'menuitem');
      b.tabIndex = -1;
      b.dataset.action = item.action;
      const label = d.createElement('span');
      label.textContent = item.label;
      const keys = d.createElement('kbd');
      keys.textContent = item.keys;
      b.append(label, keys);
      this.el.append(b);
      this.items.push(b);
    }
  }

  on_contextmenu(e) {
    const app = this.app;
    const key = app.view.key_of(e.target);
    if (key === null) {
      const field = e.target.matches && e.target.matches('input, textarea');
      if (!field) e.preventDefault();
      return;
    }
    e.preventDefault();
    if (app.busy) return;
    // A task of the tasks selected together keeps them selected: the menu
    // acts on them all.
    const run = app.selection_range();
    const i = app.index.get(key);
    if (!(run && i >= run.from && i <= run.to)) {
      if (key !== app.cursor) app.history.seal();
      app.set_cursor(key, 'row');
    }
    app.render();
    app.focus_cursor(null);
    this.open(e.clientX, e.clientY);
  }

  // Opens the menu for the cursor's task beside its row (from the keyboard).
  open_at_cursor() {
    const el = this.app.cursor === null ? null : this.app.view.element_for(this.app.cursor);
    if (!el) return false;
    const r = el.getBoundingClientRect();
    this.open(r.left + 40, r.bottom);
    return true;
  }

  open(x, y) {
    const el = this.el;
    el.hidden = false;
    const w = el.offsetWidth;
    const h = el.offsetHeight;
    const vw = this.app.doc.documentElement.clientWidth;
    const vh = this.app.doc.documentElement.clientHeight;
    el.style.left = `${Math.max(0, Math.min(x, vw - w))}px`;
    el.style.top = `${Math.max(0, Math.min(y, vh - h))}px`;
    this.items[0].focus();
  }

  // Closes the menu; `refocus`: put the keyboard back on the task.
  close(refocus = true) {
    if (this.el.hidden) return;
    this.el.hidden = true;
    if (refocus) this.app.focus_cursor(null);
  }

  choose(action) {
    this.close();
    this.app.run(action);
  }

  on_key(e) {
    menu_key(e, this.items, this.app.doc.activeElement, () => this.close());
  }
}

// Keys inside a menu of `items` stay in it: Up and Down go through the
// items, Home and End to the ends, Escape or Tab `close` it; Enter and Space
// are the focused item's own click. False for a key it leaves to the menu.
export function menu_key(e, items, focused, close) {
  const i = items.indexOf(focused);
  const n = items.length;
  const go = { ArrowDown: i + 1, ArrowUp: i - 1 + n, Home: 0, End: n - 1 }[e.key];
  e.stopPropagation();
  if (go !== undefined) {
    e.preventDefault();
    items[go % n].focus();
  } else if (e.key === 'Escape' || e.key === 'Tab') {
    e.preventDefault();
    close();
  } else {
    return false;
  }
  return true;
}
