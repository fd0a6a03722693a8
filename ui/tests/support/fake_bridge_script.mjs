// The fake bridge as the tests inject it: a plain script (not a module) made
// of the page's task record table (ui/js/task_fields.js, its `export`s
// dropped), the page's query language as `filter_lib` (filter_query.js with
// the modules it reads, in a scope of their own) and the fake itself
// (fake_bridge.js), which uses them.
import fs from 'node:fs';

const read = (file) => fs.readFileSync(new URL(file, import.meta.url), 'utf8');
const plain = (file) => read(file).replace(/^import .*$/gm, '').replace(/^export /gm, '');

const FILTER_LIB = `const filter_lib = (() => {
${plain('../../js/task_tokens.js')}
${plain('../../js/fuzzy.js')}
${plain('../../js/filter_query.js')}
return { parse_filter, filter_matches, fold_loose, local_day };
})();`;

export const FAKE_BRIDGE_SCRIPT =
  `${plain('../../js/task_fields.js')}\n${FILTER_LIB}\n${read('./fake_bridge.js')}`;
