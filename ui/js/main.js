// Tickwell's page: loads the checklist through the bridge, shows it as a
// virtual tree, turns keys and clicks into tree edits, and saves each edit.

import { App } from './app.js';

performance.mark('tickwell-start');

function start() {
  const bridge = window.tickwell;
  const app = new App(document, bridge, window.localStorage);
  app.start();
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
else start();
