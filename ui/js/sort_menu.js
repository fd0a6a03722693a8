// The choice of how to sort (Alt+S: the subtasks of the cursor's task;
// Alt+Shift+S: the whole list, or the branch zoomed into): a small menu of
// the orders (sort.js), beside the task or at the top of the list. The sort
// is one step to undo.

import { ORDERS, sort_branch } from './sort.js';
import { menu_key } from './context_menu.js';

export class SortMenu {
  constructor(app) {
    this.app = app;
    this.el = app.$('sort-menu');
    this.items = [];
    this.target = null; // the key of the task whose subtasks are sorted, or null: the list shown
  }

  bind() {
    const d = this.app.doc;
    this.title = d.createElement('p');
    this.title.className = 'menu-title';
    this.el.append(this.title);
    Object.entries(ORDERS).forEach(([order, o], i) => {
      const b = d.createElement('button');
      b.type = 'button';
      b.className = 'menu-item';
      b.setAttribute('role', 'menuitem');
      b.tabIndex = -1;
      b.dataset.order = order;
      const label = d.createElement('span');
      label.textContent = o.label;
      const key = d.createElement('kbd');
      key.textContent = String(i + 1);
      b.append(label, key);
      this.el.append(b);
      this.items.push(b);
    });
    this.el.addEventListener('click', (e) => {
      const item = e.target.closest('[data-order]');
      if (item) this.choose(item.dataset.order);
    });
    this.el.addEventListener('keydown', (e) => this.on_key(e));
    d.addEventListener('mousedown', (e) => {
      if (!this.el.hidden && !this.el.contains(e.target)) this.close(false);
    }, true);
    this.el.addEventListener('focusout', (e) => {
      if (!this.el.hidden && !this.el.contains(e.relatedTarget)) this.close(false);
    });
  }

  // Opens the menu to sort the subtasks of the task `key` (null: the list
  // shown). A task without subtasks has nothing to sort.
  open_for(key) {
    const app = this.app;
    if (app.busy || !app.client) return false;
    const within = key === null ? app.zoom : key;
    if (key !== null) {
      const n = app.cursor_node();
      if (!n || !n.children.length) {
        app.flash('This task has no subtasks to sort');
        return true;
      }
    }
    this.target = within;
    this.title.textContent = key === null ? (app.zoom === null ? 'Sort the whole list' : 'Sort the branch shown')
      : 'Sort the subtasks';
    const el = key === null ? null : app.view.element_for(key);
    const r = el ? el.getBoundingClientRect() : app.$('list').getBoundingClientRect();
    this.el.hidden = false;
    const vw = app.doc.documentElement.clientWidth;
    const vh = app.doc.documentElement.clientHeight;
    this.el.style.left = `${Math.max(0, Math.min(r.left + 40, vw - this.el.offsetWidth))}px`;
    this.el.style.top = `${Math.max(0, Math.min(el ? r.bottom : r.top, vh - this.el.offsetHeight))}px`;
    this.items[0].focus();
    return true;
  }

  close(refocus = true) {
    if (this.el.hidden) return;
    this.el.hidden = true;
    if (refocus) this.app.focus_cursor(null);
  }

  choose(order) {
    const app = this.app;
    const target = this.target;
    this.close();
    const roots = sort_branch(app.roots, target, order);
    if (roots === app.roots) app.flash('Already in that order');
    else app.commit(roots, { cursor: app.cursor, mode: 'row' });
  }

  // The menu's keys (menu_key), and a digit chooses that order.
  on_key(e) {
    if (menu_key(e, this.items, this.app.doc.activeElement, () => this.close())) return;
    if (/^[1-9]$/.test(e.key) && Number(e.key) <= this.items.length) {
      e.preventDefault();
      this.choose(this.items[Number(e.key) - 1].dataset.order);
    }
  }
}
