// The agenda (Ctrl+Shift+A, and the toolbar's "Agenda"): the open tasks with
// a due day from every checklist within reach, grouped Overdue, Today,
// Tomorrow, This week and Later (agenda_groups.js), each with its day, its
// checklist and its parents. Enter opens the checklist at the task; Space or
// Ctrl+Enter ticks it there and then (a repeating one moves on).

import { Picker } from './picker.js';
import { message_of } from './notices.js';
import { find_id } from './tree.js';
import { agenda_groups } from './agenda_groups.js';
import { day_label, day_text, local_day, read_task_tokens } from './task_tokens.js';

export class Agenda {
  // `tick_here(id)`: ticks a task of the checklist shown as the list does,
  // true when it did.
  constructor(app, tick_here) {
    this.app = app;
    this.tick_here = tick_here;
    this.picker = new Picker(app.pickers, 'agenda', {
      on_input: () => {},
      on_action: (name, option) => {
        if (!option) return;
        if (name === 'pick_open') this.open_task(option);
        if (name === 'pick_tick') this.tick(option);
      },
    });
    this.listing = 0;  // the latest listing asked for
  }

  bind() {
    this.picker.bind();
    // Space ticks: the field is read-only, there is nothing to type.
    this.picker.input.addEventListener('keydown', (e) => {
      if (e.key !== ' ' || e.ctrlKey || e.altKey || e.metaKey || e.isComposing) return;
      e.preventDefault();
      e.stopPropagation();
      const option = this.picker.current();
      if (option) this.tick(option);
    });
  }

  open() {
    if (this.app.busy) return;
    this.picker.open('');
    this.picker.show([{ heading: 'Looking for tasks with a due day…' }]);
    this.list();
  }

  async list() {
    const asked = ++this.listing;
    let dated = null;
    let failed = null;
    try {
      // Changes still on their way are in the file before it is read.
      await this.app.queue.settle().catch(() => {});
      dated = await this.app.program.list_dated_tasks();
    } catch (e) {
      failed = e;
    }
    if (asked !== this.listing || !this.picker.is_open()) return;
    if (failed) {
      this.picker.show([{ heading: `The agenda could not be made: ${message_of(failed)}` }]);
      return;
    }
    const chosen = this.picker.chosen;
    const today = local_day();
    const rows = [];
    for (const group of agenda_groups(Array.isArray(dated) ? dated : [], today)) {
      rows.push({ heading: group.name });
      for (const task of group.tasks) rows.push({ option: task, content: this.row(task, today) });
    }
    if (!rows.length) rows.push({ heading: 'No open task has a due day: give one "due:2026-12-24"' });
    this.picker.show(rows);
    if (chosen > 0) this.picker.choose(Math.min(chosen, this.picker.options.length - 1));
  }

  row(task, today) {
    const doc = this.app.doc;
    const line = doc.createElement('span');
    line.className = 'picker-row';
    const main = doc.createElement('span');
    main.className = 'picker-main';
    main.textContent = task.text;
    const meta = doc.createElement('span');
    meta.className = 'picker-meta';
    const time = task.due.length > 10 ? ` ${task.due.slice(11)}` : '';
    meta.textContent = `${day_label(task.due.slice(0, 10), today)}${time} · ${[task.checklistName, ...task.parents].join(' › ')}`;
    line.append(main, meta);
    return line;
  }

  async open_task(task) {
    const app = this.app;
    this.picker.close(false);
    if (task.path !== app.client.documentPath) {
      const opened = await app.change_checklist(() => app.program.open_checklist(task.path),
        'The checklist could not be opened');
      if (!opened) return;
    }
    app.reveal_task(task.id);
  }

  async tick(task) {
    const app = this.app;
    if (task.path === app.client.documentPath && find_id(app.roots, task.id) !== null) {
      // The checklist shown: ticked in the page, as one undoable edit.
      this.tick_here(task.id);
      this.picker.input.focus();
    } else {
      try {
        const result = await app.program.set_task_done(task.path, task.id, true);
        if (result && typeof result.repeated === 'string') {
          const tokens = read_task_tokens(result.repeated);
          app.flash(`Next: ${day_text(tokens.due || tokens.start)}`);
        } else {
          app.flash(`Ticked in ${task.checklistName}`);
        }
      } catch (e) {
        app.flash(`The task could not be ticked: ${message_of(e)}`);
      }
    }
    await this.list();
  }
}
