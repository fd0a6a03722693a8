// Messages to the user: the alert banner under the toolbar (a failed save,
// or a refused action) and the short toast that fades by itself.

export function message_of(e) {
  return (e && e.message) || String(e || 'Unknown error');
}

export class Notices {
  constructor(doc) {
    this.$ = (id) => doc.getElementById(id);
    this.flash_timer = null;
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

  flash(message) {
    const el = this.$('copy-note');
    el.textContent = message;
    el.hidden = false;
    clearTimeout(this.flash_timer);
    this.flash_timer = setTimeout(() => { el.hidden = true; }, 1800);
  }
}
