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
    this.dismissed_failure = null; // the failed save's message dismissed, while it lasts
  }

  // The banner for a failed save (`error`), or none once saving works again.
  // An alert of another kind stays until cleared or dismissed; a failure
  // dismissed shows again only with another message (the status bar keeps
  // saying "Not saved" meanwhile).
  show_save_failure(error) {
    const alert = this.$('alert');
    if (error === null) this.dismissed_failure = null;
    if (error !== null && alert.dataset.kind !== 'other' && error === this.dismissed_failure) {
      alert.hidden = true;
    } else if (error !== null) {
      alert.textContent = `Your changes are not saved yet: ${error}. They stay here and saving is retried.`;
      alert.dataset.error = error;
      alert.hidden = false;
    } else if (alert.dataset.kind !== 'other') {
      alert.hidden = true;
    }
  }

  // Hides the banner (Escape, or its button); returns whether one showed.
  dismiss_alert() {
    const alert = this.$('alert');
    if (alert.hidden) return false;
    if (alert.dataset.kind !== 'other') this.dismissed_failure = alert.dataset.error ?? null;
    alert.dataset.kind = '';
    alert.hidden = true;
    return true;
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
    // Long enough to read: a longer message stays longer.
    this.flash_timer = setTimeout(() => this.hide_flash(), undo ? 6000 : Math.max(1800, message.length * 70));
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
