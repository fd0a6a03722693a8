// The status bar: the counts, the overall progress, whether the last change
// is saved, and the bar's style (one of five, cycled by its button).

export const STATUS_THEMES = ['paper-light', 'pda-blue', 'dos-green', 'inverse-dark', 'hyperpop-pink'];
const STATUS_THEME_NAMES = {
  'paper-light': 'Paper', 'pda-blue': 'PDA', 'dos-green': 'DOS', 'inverse-dark': 'Inverse', 'hyperpop-pink': 'Hyperpop',
};

// The style after `theme`, wrapping round; an unknown one gives the first.
export function next_status_theme(theme) {
  const i = STATUS_THEMES.indexOf(theme);
  return STATUS_THEMES[(i + 1) % STATUS_THEMES.length];
}

export class StatusBar {
  constructor(doc) {
    this.$ = (id) => doc.getElementById(id);
  }

  // Shows or hides the bar and gives it the style `theme`.
  show_settings({ showStatus, statusTheme }) {
    const status = this.$('status');
    status.hidden = !showStatus;
    status.dataset.statusTheme = statusTheme;
    const button = this.$('status-theme');
    button.textContent = STATUS_THEME_NAMES[statusTheme];
    button.setAttribute('aria-label', `Status bar style: ${STATUS_THEME_NAMES[statusTheme]}`);
  }

  // `done` of `total` tasks, and `overall` percent.
  show_counts({ done, total, overall }) {
    this.$('status-counts').textContent = `${done}/${total} done`;
    this.$('status-progress').textContent = `${overall}% overall`;
    this.$('status-fill').style.width = `${overall}%`;
  }

  // `status`: 'saved', 'saving', 'failed' (with `error`), 'read-only', or
  // 'deleted' (the file deleted elsewhere, not written again yet).
  show_save_state(status, error) {
    const el = this.$('save-state');
    el.classList.toggle('failed', status === 'failed' || status === 'deleted');
    el.textContent = status === 'failed' ? `Not saved: ${error}`
      : status === 'saved' ? 'Saved' : status === 'read-only' ? 'Read-only'
        : status === 'deleted' ? 'Deleted elsewhere' : 'Saving…';
  }
}
