import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fold, fold_loose, find_all_loose, find_folded, fuzzy_match, name_key, rank } from '../../js/fuzzy.js';

test('folding makes the cases alike as the program does', () => {
  const cases = [['Buy MILK', 'buy milk'], ['Straße', 'strasse'], ['STRAẞE', 'strasse'], ['ΣΊΣΥΦΟΣ', 'σίσυφοσ']];
  for (const [text, want] of cases) assert.equal(fold(text), want, text);
});

test('the filter folds case as the program does, and leaves accents out', () => {
  const cases = [
    ['Belém tower', 'belem tower'], ['ÉTÉ', 'ete'], ['e\u0301te\u0301', 'ete'],  // composed or not
    ['Straße', 'strasse'], ['İstanbul', 'istanbul'], ['ﬁle', 'file'], ['ΣΊΣΥΦΟΣ', 'σισυφοσ'],
    ['Ærø', 'ærø'],                                  // letters of their own, not accented ones
    ['plain ascii', 'plain ascii'],
  ];
  for (const [text, want] of cases) assert.equal(fold_loose(text), want, text);
  const marked = (text, query) => find_all_loose(text, query).map(([a, b]) => text.slice(a, b));
  assert.deepEqual(marked('Belém, belem, BELEM', 'belem'), ['Belém', 'belem', 'BELEM']);
  assert.deepEqual(marked('cafe\u0301 🚀 café', 'CAFE'), ['cafe\u0301', 'café'], 'a combining accent goes with its letter');
  assert.deepEqual(marked('Große', 'ss'), ['ß']);
  assert.deepEqual(marked('aaaa', 'aa'), ['aa', 'aa'], 'matches do not overlap');
  assert.deepEqual(marked('anything', ''), []);
});

test('a match is found in any case and marked in the original text', () => {
  const cases = [
    // [text, query, the marked part or null]
    ['Buy MILK today', 'milk', 'MILK'],
    ['Große Straße', 'strasse', 'Straße'],  // one "ß" matches "ss"
    ['Große Straße', 'SSE S', 'ße S'],
    ['🚀 Launch', 'launch', 'Launch'],      // beyond the BMP before it
    ['nothing here', 'milk', null],
    ['anything', '', null],
  ];
  for (const [text, query, want] of cases) {
    const found = find_folded(text, query);
    assert.equal(found && text.slice(found[0], found[1]), want, `${query} in ${text}`);
  }
});

test('names are the same checklist as the program would file them', () => {
  assert.equal(name_key('Q3: plans?'), name_key('q3 PLANS'));
  assert.equal(name_key('  Weekly   groceries. '), name_key('weekly groceries'));
  assert.notEqual(name_key('Groceries'), name_key('Groceries 1'));
});

test('the switcher ranks names: whole, then at a word, then spread; recent first among equals', () => {
  const names = ['Wedding', 'Weekly groceries', 'Groceries', 'Garden', 'Big road trip', 'Trip'].map((name) => ({ name }));
  const order = (query) => rank(names, query).map((r) => r.item.name);
  assert.deepEqual(order(''), names.map((n) => n.name));
  assert.deepEqual(order('gro'), ['Groceries', 'Weekly groceries', 'Big road trip']);
  assert.deepEqual(order('trip'), ['Trip', 'Big road trip']);
  assert.deepEqual(order('wg'), ['Weekly groceries', 'Wedding']); // letters at word starts first
  assert.deepEqual(order('gdn'), ['Garden']);
  assert.deepEqual(order('xyz'), []);
  const { marks } = fuzzy_match('Weekly groceries', 'wgr');
  assert.deepEqual(marks, [[0, 1], [7, 9]]);
});
