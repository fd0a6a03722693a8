import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { FIELD_KINDS, is_sound_task, OWN_FIELDS, TASK_FIELDS } from '../../js/task_fields.js';
import * as tree from '../../js/tree.js';

test('the page\'s task fields are the program\'s, in its order, of the same kinds', () => {
  const table = fs.readFileSync(new URL('../../../src/records/record_fields.h', import.meta.url), 'utf8');
  const rows = [...table.matchAll(/field<FieldKind::([a-z]+)>\(\s*"([a-z_]+)",\s*&Task::\w+,\s*MergeRule::\w+(,\s*CONTENT)?\s*\)/g)]
    .map(([, kind, name, content]) => ({ name, kind, content: content !== undefined }));
  assert.ok(rows.length > 0, 'no task field found in record_fields.h');
  assert.deepEqual(TASK_FIELDS.map((f) => ({ ...f })), rows);
});

test('the written-out check of a task agrees with the table\'s checks', () => {
  const values = ['', 'x', true, false, 0, 1, 100, 101, -1, 2.5, 1700000000000, null, undefined, {}, []];
  const sound = { id: 'a', text: 'b', done: false, progress: 0, created_at: 0, collapsed: false, children: [] };
  for (const children of [[], [sound]]) {
    for (const f of OWN_FIELDS) {
      for (const value of values) {
        const t = { ...sound, children, [f.name]: value };
        const want = OWN_FIELDS.every((g) => FIELD_KINDS[g.kind].sound(t[g.name], children));
        assert.equal(is_sound_task(t, children), want, `${f.name}: ${JSON.stringify(value)}, ${children.length} subtasks`);
      }
    }
  }
});

test('new, taken-in and saved tasks hold the table\'s fields in its order', () => {
  const names = TASK_FIELDS.map((f) => f.name);
  const made = tree.new_task('x', 5);
  const repaired = tree.adopt([{ text: 7, progress: 250, collapsed: true, extra: 1 }])[0];
  for (const t of [made, repaired, ...tree.plain([made, repaired])]) assert.deepEqual(Object.keys(t), names);
  assert.deepEqual(tree.plain([repaired]), [{ id: '', text: '', done: false, progress: 100, created_at: 0,
                                              collapsed: false, children: [] }]);
});
