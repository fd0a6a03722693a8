// The fake bridge as the tests inject it: a plain script (not a module) made
// of the page's task record table (ui/js/task_fields.js, its `export`s
// dropped) and the fake itself (fake_bridge.js), which uses that table.
import fs from 'node:fs';

const read = (file) => fs.readFileSync(new URL(file, import.meta.url), 'utf8');

export const FAKE_BRIDGE_SCRIPT =
  `${read('../../js/task_fields.js').replace(/^export /gm, '')}\n${read('./fake_bridge.js')}`;
