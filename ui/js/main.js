// Tickwell's page: loads the checklist through the program's bridge, shows
// it as a virtual tree, turns keys and clicks into tree edits, and saves
// each edit.

import { App } from './app.js';
import { checklist_client } from './checklist_client.js';

performance.mark('tickwell-start');

function start() {
  let program = null;
  let not_connected;
  try {
    program = checklist_client(window.tickwell);
  } catch (e) {
    not_connected = e.message;
  }
  const app = new App(document, program, window.localStorage, not_connected);
  app.start();
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
else start();
