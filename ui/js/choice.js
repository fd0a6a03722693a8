// A question over the page with a few answers as buttons: the first has the
// keyboard, Tab goes through them, Enter or Space takes the one with the
// keyboard, and Escape (or a click elsewhere) answers none.

export class Choice {
  constructor(app) {
    this.app = app;
    this.el = app.$('choice');
    this.text = app.$('choice-text');
    this.buttons = app.$('choice-buttons');
    this.answer = null;  // resolves the question being asked
  }

  bind() {
    this.el.addEventListener('keydown', (e) => {
      e.stopPropagation();
      const items = [...this.buttons.children];
      const i = items.indexOf(this.app.doc.activeElement);
      if (e.key === 'Escape') {
        e.preventDefault();
        this.finish(null);
      } else if (e.key === 'Tab' || e.key === 'ArrowRight' || e.key === 'ArrowLeft') {
        e.preventDefault();
        const step = e.key === 'ArrowLeft' || (e.key === 'Tab' && e.shiftKey) ? -1 : 1;
        items[(i + step + items.length) % items.length].focus();
      }
    });
    this.app.doc.addEventListener('mousedown', (e) => {
      if (this.answer && !this.el.contains(e.target)) this.finish(null);
    }, true);
  }

  // Asks `question`; resolves with the value of the answer given, or null.
  // `answers`: [{ label, value }], the first one the default.
  ask(question, answers) {
    if (this.answer) this.finish(null);
    const doc = this.app.doc;
    this.text.textContent = question;
    this.buttons.replaceChildren(...answers.map(({ label, value }) => {
      const b = doc.createElement('button');
      b.type = 'button';
      b.className = 'tool';
      b.textContent = label;
      b.addEventListener('click', () => this.finish(value));
      return b;
    }));
    this.el.hidden = false;
    this.buttons.firstElementChild.focus();
    return new Promise((resolve) => { this.answer = resolve; });
  }

  finish(value) {
    const answer = this.answer;
    this.answer = null;
    this.el.hidden = true;
    if (answer) answer(value);
  }
}
