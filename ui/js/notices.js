// Messages to the user: the alert banner under the toolbar (a failed save,
// or a refused action) and the short toast that fades by itself.

export function message_of(e) {
  return (e && e.message) || String(e || 'Unknown error');
}

export class Notices {
  constructor(doc) {
    this.$ = (id) => doc.getElementById(id);
    this.flash_timer = null;
    this.undo = null;
  }

  // The banner for a failed save (`error`), or none once saving works again.
  // An alert of another kind stays until cleared.
  show_save_failure(error) {
    const alert = this.$('alert');
    if (error !== null) {
      alert.textContent = `Your changes are not saved yet: ${error}. They stay here and saving is retried.`;
      alert.hidden = false;
    } else if (alert.dataset.kind !== 'other') {
      alert.hidden = true;
    }
  }

  show_alert(message) {
    const alert = this.$('alert');
    alert.dataset.kind = 'other';
    alert.textContent = message;
    alert.hidden = false;
  }

  // Clears an alert shown by show_alert; returns whether there was one.
  clear_alert() {
    const alert = this.$('alert');
    if (alert.dataset.kind !== 'other') return false;
    alert.dataset.kind = '';
    alert.hidden = true;
    return true;
  }

  // Shows `message` for a moment. With `undo` (a function), the toast
  // offers an "Undo" button that runs it, and stays a little longer; the
  // offer ends with the toast or with withdraw_undo().
  flash(message, undo = null) {
    const el = this.$('copy-note');
    const doc = el.ownerDocument;
    el.replaceChildren(doc.createTextNode(message));
    this.undo = undo;
    if (undo) {
      const button = doc.createElement('button');
      button.type = 'button';
      button.className = 'toast-action';
      button.textContent = 'Undo';
      button.addEventListener('click', () => {
        const run = this.undo;
        this.hide_flash();
        if (run) run();
      });
      el.append(' ', button);
    }
    el.hidden = false;
    clearTimeout(this.flash_timer);
    this.flash_timer = setTimeout(() => this.hide_flash(), undo ? 6000 : 1800);
  }

  hide_flash() {
    clearTimeout(this.flash_timer);
    this.undo = null;
    this.$('copy-note').hidden = true;
  }

  // Ends an offer to undo (a later change would be what Undo undid).
  withdraw_undo() {
    if (this.undo) this.hide_flash();
  }
}
