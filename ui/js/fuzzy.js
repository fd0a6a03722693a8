// Matching checklist names and task texts the way the program's search does:
// case folded (so "ß", "ẞ" and "SS" are alike), with where each match lies
// in the original text for highlighting.

// Close to full Unicode case folding: each character lower-cased, upper-cased
// and lower-cased again ("ẞ" → "ß" → "SS" → "ss").
const fold_char = (ch) => ch.toLowerCase().toUpperCase().toLowerCase();

export function fold(text) {
  let out = '';
  for (const ch of String(text)) out += fold_char(ch);
  return out;
}

// `text` folded, with where each of its code units came from: the character
// of `text` from from[i] to to[i] gave unit i.
function folded_with_map(text) {
  let folded = '';
  const from = [];
  const to = [];
  let at = 0;
  for (const ch of String(text)) {
    const f = fold_char(ch);
    for (let i = 0; i < f.length; i++) {
      from.push(at);
      to.push(at + ch.length);
    }
    folded += f;
    at += ch.length;
  }
  return { folded, from, to };
}

// The filter's folding: case folded as above, and accents left out (a
// character's canonical decomposition without its combining diacritical
// marks), so that "belem" finds "Belém" and "ETE" finds "été".
const DIACRITICS = /[\u0300-\u036f\u1ab0-\u1aff\u1dc0-\u1dff\u20d0-\u20ff\ufe20-\ufe2f]/gu;
const ASCII = /^[\x00-\x7f]*$/;
const loose_char = (ch) => fold_char(ch).normalize('NFD').replace(DIACRITICS, '');

export function fold_loose(text) {
  text = String(text);
  if (ASCII.test(text)) return text.toLowerCase();
  let out = '';
  for (const ch of text) out += loose_char(ch);
  return out;
}

// Where each match of `query` (any case, any accents) lies in `text`, in
// order and not overlapping: [[start, end], …] as indexes of `text`.
export function find_all_loose(text, query) {
  const q = fold_loose(query);
  if (!q) return [];
  text = String(text);
  let folded = '';
  const from = [];
  const to = [];
  let at = 0;
  for (const ch of text) {
    const f = loose_char(ch);
    for (let i = 0; i < f.length; i++) {
      from.push(at);
      to.push(at + ch.length);
    }
    folded += f;
    at += ch.length;
  }
  const out = [];
  for (let i = folded.indexOf(q); i >= 0; i = folded.indexOf(q, i + q.length)) {
    // The accents after the last letter matched go with it.
    let end = to[i + q.length - 1];
    while (end < text.length) {
      const ch = String.fromCodePoint(text.codePointAt(end));
      if (loose_char(ch) !== '') break;
      end += ch.length;
    }
    out.push([from[i], end]);
  }
  return out;
}

// Where the first match of `query` (any case) lies in `text`: [start, end]
// as indexes of `text`, or null.
export function find_folded(text, query) {
  const q = fold(query);
  if (!q) return null;
  const { folded, from, to } = folded_with_map(text);
  const i = folded.indexOf(q);
  return i < 0 ? null : [from[i], to[i + q.length - 1]];
}

// A name as the program would file it, to tell whether two names are the
// same checklist: characters a file name may not hold become spaces, runs of
// white space one space, no space or full stop at the ends, any case.
export function name_key(name) {
  const safe = String(name)
    .replace(/[<>:"/\\|?*\u0000-\u001f]/gu, ' ')
    .replace(/\s+/gu, ' ')
    .trim()
    .replace(/[. ]+$/u, '');
  return fold(safe || 'Checklist');
}

const is_word_start = (text, i) => i === 0 || /[\s\-_.,:;/()]/u.test(text[i - 1]);

// Where the `letters` stand in order in `folded`, each at its next place,
// or (`word_starts`) at the next start of a word that has it when there is
// one; null when they do not all stand there.
function spread(folded, letters, word_starts) {
  const places = [];
  let at = 0;
  for (const ch of letters) {
    let p = folded.indexOf(ch, at);
    if (word_starts) {
      while (p >= 0 && !is_word_start(folded, p)) p = folded.indexOf(ch, p + 1);
    }
    if (p < 0) return null;
    places.push(p);
    at = p + ch.length;
  }
  return places;
}

// How well `query` picks `name`: { score, marks } with the stretches of
// `name` to highlight as [start, end] pairs, or null when it does not. The
// whole query in one piece scores above its letters spread out, and at the
// start of the name or of a word above elsewhere; an empty query matches
// everything alike.
export function fuzzy_match(name, query) {
  const q = fold(query).replace(/\s+/gu, ' ').trim();
  if (!q) return { score: 0, marks: [] };
  const { folded, from, to } = folded_with_map(name);
  const whole = folded.indexOf(q);
  if (whole >= 0) {
    const start = whole === 0 ? 3000 : is_word_start(folded, whole) ? 2000 : 1000;
    return { score: start - whole, marks: [[from[whole], to[whole + q.length - 1]]] };
  }
  const letters = [...q.replace(/ /gu, '')];
  const places = spread(folded, letters, true) || spread(folded, letters, false);
  if (!places) return null;
  let score = 500;
  const marks = [];
  for (let k = 0; k < places.length; k++) {
    const p = places[k];
    if (is_word_start(folded, p)) score += 10;
    if (k > 0) score -= Math.min(20, p - places[k - 1] - 1);
    const start = from[p];
    const end = to[p + letters[k].length - 1];
    const last = marks[marks.length - 1];
    if (last && last[1] === start) last[1] = end;
    else marks.push([start, end]);
  }
  return { score, marks };
}

// The items whose names `query` picks, best first; equal ones keep their
// order (the program lists checklists most recently changed first).
export function rank(items, query, name_of = (item) => item.name) {
  return items
    .map((item, order) => ({ item, order, match: fuzzy_match(name_of(item), query) }))
    .filter((r) => r.match !== null)
    .sort((a, b) => b.match.score - a.match.score || a.order - b.order)
    .map(({ item, match }) => ({ item, marks: match.marks }));
}
