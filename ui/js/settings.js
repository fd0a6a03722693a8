// The page's settings as the program keeps them (theme, shortcuts panel,
// status bar and its style, the welcome hint), and showing them.

import { STATUS_THEMES } from './status_bar.js';

// The settings in a client state, each unknown or missing value replaced by
// its default. Focus mode always starts off.
export function settings_from(state) {
  return {
    theme: state.theme === 'dark' ? 'dark' : 'light',
    showShortcuts: state.showShortcuts === true,
    showStatus: state.showStatus !== false,
    statusTheme: STATUS_THEMES.includes(state.statusTheme) ? state.statusTheme : 'paper-light',
    welcomeHintShown: state.welcomeHintShown === true,
    focusMode: false,
  };
}

// Shows the theme, the shortcuts panel and focus mode (the status bar shows
// its own settings).
export function show_settings(doc, s) {
  const $ = (id) => doc.getElementById(id);
  doc.documentElement.dataset.theme = s.theme;
  $('theme').setAttribute('aria-pressed', String(s.theme === 'dark'));
  $('shortcuts').hidden = !s.showShortcuts;
  $('shortcuts-button').setAttribute('aria-pressed', String(s.showShortcuts));
  $('app').classList.toggle('focus-mode', s.focusMode);
}
