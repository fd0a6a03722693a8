import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { STATUS_THEMES } from '../../js/status_bar.js';

const root = new URL('../../../', import.meta.url);

// The program keeps only a style it knows (settings.h) and the page offers
// and draws only its own (status_bar.js, app.css): all three must name the
// same five, or a chosen style is lost on the next start or drawn plain.
test('the page, its style sheet and the program name the same status bar styles', () => {
  const header = readFileSync(new URL('src/records/settings.h', root), 'utf8');
  const array = /STATUS_THEMES\[\]\s*=\s*\{([^}]*)\}/.exec(header);
  assert.ok(array, 'STATUS_THEMES in settings.h');
  const program = [...array[1].matchAll(/"([^"]+)"/g)].map((m) => m[1]);
  assert.deepEqual(program, STATUS_THEMES);

  const css = readFileSync(new URL('ui/css/app.css', root), 'utf8');
  const styled = new Set([...css.matchAll(/data-status-theme="([^"]+)"/g)].map((m) => m[1]));
  assert.deepEqual([...styled].sort(), [...STATUS_THEMES].sort());
});
