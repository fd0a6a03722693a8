// What a task's text says beyond its words, as plain tokens other tools of the
// todo.txt family read too: `due:2026-12-20` (or `due:2026-12-20T09:30`),
// `t:2026-12-18` (start), `rec:1w` / `rec:+1w` (repeat from the day ticked /
// from the due day; units d, w, m, y and b for working days), `#tag`,
// `@context` and `(A)`..`(Z)` at the start. A token is a whole word; one that
// does not read as its kind is plain text. The program reads them the same
// way (src/records/task_tokens.cc); both are checked against
// ui/tests/data/task_tokens.json.
//
// Days are ISO texts ("2026-12-20") of local calendar days; arithmetic on them
// runs in UTC, where every day has 24 hours.

const WORD = /[^ \t\n\r]+/g;
const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;
const TIME = /^([01]\d|2[0-3]):([0-5]\d)$/;
const REPEAT = /^(\+?)([1-9]\d{0,2})([dwmyb])$/;
const LABEL = /^\p{L}[\p{L}\p{Nd}_\/-]*$/u;
const TRAILING = /[.,;:!?)]+$/;

const to_utc = (iso) => {
  const [, y, m, d] = DAY.exec(iso);
  return new Date(Date.UTC(Number(y), Number(m) - 1, Number(d)));
};
const from_utc = (date) => date.toISOString().slice(0, 10);
const pad = (n) => String(n).padStart(2, '0');

// "2026-12-20" when it names a day of the calendar, else null.
export function parse_iso_day(text) {
  const m = DAY.exec(text);
  if (!m) return null;
  const date = to_utc(text);
  return date.getUTCFullYear() === Number(m[1]) && date.getUTCMonth() + 1 === Number(m[2]) &&
    date.getUTCDate() === Number(m[3]) ? text : null;
}

// The local calendar day of `date` (a Date; now by default) as ISO text.
export function local_day(date = new Date()) {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

function parse_repeat(text) {
  const m = REPEAT.exec(text);
  return m ? { count: Number(m[2]), unit: m[3], from_due: m[1] === '+', text } : null;
}

function parse_label(text) {
  const name = text.replace(TRAILING, '');
  return LABEL.test(name) ? name : null;
}

// The tokens of `text`: {due, due_time, start, repeat, tags, contexts,
// priority, spans}; the first valid token of each single kind counts. Each
// span is {kind, from, to, value} over the text's code units, in order: the
// page draws its chips from them.
export function read_task_tokens(text) {
  const tokens = { due: null, due_time: null, start: null, repeat: null, tags: [], contexts: [], priority: null, spans: [] };
  const span = (kind, from, to, value) => tokens.spans.push({ kind, from, to, value });
  const p = /^\(([A-Z])\)(?=[ \t\n\r]|$)/.exec(text);
  if (p) {
    tokens.priority = p[1];
    span('priority', 0, 3, p[1]);
  }
  for (const m of String(text).matchAll(WORD)) {
    const word = m[0];
    const from = m.index;
    const to = from + word.length;
    if (word.startsWith('due:') && !tokens.due) {
      const value = word.slice(4);
      const day = parse_iso_day(value.slice(0, 10));
      if (day && value.length === 10) {
        tokens.due = day;
        span('due', from, to, day);
      } else if (day && value[10] === 'T' && TIME.test(value.slice(11))) {
        tokens.due = day;
        tokens.due_time = value.slice(11);
        span('due', from, to, day);
      }
    } else if (word.startsWith('t:') && !tokens.start) {
      tokens.start = parse_iso_day(word.slice(2));
      if (tokens.start) span('start', from, to, tokens.start);
    } else if (word.startsWith('rec:') && !tokens.repeat) {
      tokens.repeat = parse_repeat(word.slice(4));
      if (tokens.repeat) span('repeat', from, to, tokens.repeat.text);
    } else if (word[0] === '#' || word[0] === '@') {
      const name = parse_label(word.slice(1));
      if (name) {
        (word[0] === '#' ? tokens.tags : tokens.contexts).push(name);
        span(word[0] === '#' ? 'tag' : 'context', from, from + 1 + name.length, name);
      }
    }
  }
  return tokens;
}

// `iso` moved by `count` units: days, weeks, months and years as on a
// calendar (31 January and a month is the last day of February), working
// days each to the next day that is not a Saturday or Sunday.
export function add_to_day(iso, count, unit) {
  const date = to_utc(iso);
  if (unit === 'd' || unit === 'w') {
    date.setUTCDate(date.getUTCDate() + count * (unit === 'w' ? 7 : 1));
  } else if (unit === 'm' || unit === 'y') {
    const months = date.getUTCMonth() + count * (unit === 'y' ? 12 : 1);
    const day = date.getUTCDate();
    const last = new Date(Date.UTC(date.getUTCFullYear(), months + 1, 0)).getUTCDate();
    date.setUTCFullYear(date.getUTCFullYear(), months, Math.min(day, last));
  } else if (unit === 'b') {
    for (let i = 0; i < count; i++) {
      do date.setUTCDate(date.getUTCDate() + 1); while (date.getUTCDay() === 0 || date.getUTCDay() === 6);
    }
  }
  return from_utc(date);
}

const days_between = (from, to) => Math.round((to_utc(to) - to_utc(from)) / 86400000);

// The first valid `key` token ("due:", "t:"): where its day lies, and the day.
function day_token(text, key) {
  for (const m of String(text).matchAll(WORD)) {
    const word = m[0];
    if (!word.startsWith(key)) continue;
    const value = word.slice(key.length);
    const day = parse_iso_day(value.slice(0, 10));
    if (day && (value.length === 10 || (key === 'due:' && value[10] === 'T' && TIME.test(value.slice(11))))) {
      return { at: m.index + key.length, day };
    }
  }
  return null;
}

// The text of a repeating task ticked on `today`: its due day moved to the
// next day by its rule (from `today`, or from the due day for "+"), its start
// day by as many days (a task with only a start day has that moved by the
// rule). null when the task does not repeat: no valid `rec:`, or no day.
export function repeated_text(text, today) {
  const rule = read_task_tokens(text).repeat;
  if (!rule) return null;
  const due = day_token(text, 'due:');
  const start = day_token(text, 't:');
  if (!due && !start) return null;
  const moves = [];
  if (due) {
    const next = add_to_day(rule.from_due ? due.day : today, rule.count, rule.unit);
    moves.push([due, next]);
    if (start) moves.push([start, add_to_day(start.day, days_between(due.day, next), 'd')]);
  } else {
    moves.push([start, add_to_day(rule.from_due ? start.day : today, rule.count, rule.unit)]);
  }
  // The token further on first, so that the other's place holds.
  moves.sort((a, b) => b[0].at - a[0].at);
  let out = text;
  for (const [token, day] of moves) out = out.slice(0, token.at) + day + out.slice(token.at + 10);
  return out;
}

const WEEKDAYS = ['sun', 'mon', 'tue', 'wed', 'thu', 'fri', 'sat'];
const QUICK = /^(due|t):(today|tomorrow|mon|tue|wed|thu|fri|sat|sun|\+[1-9]\d{0,2}[dwmyb])$/;

// `text` with quick days written as the ISO day they mean on `today`:
// due:today, due:tomorrow, due:mon … due:sun (the next such day, never
// today), due:+3d, +2w, +1m, +1y, +5b, and the same for t:. Anything else
// stays as typed.
export function resolve_quick_days(text, today) {
  return String(text).replace(WORD, (word) => {
    const m = QUICK.exec(word);
    if (!m) return word;
    const [, key, when] = m;
    let day;
    if (when === 'today') day = today;
    else if (when === 'tomorrow') day = add_to_day(today, 1, 'd');
    else if (when[0] === '+') day = add_to_day(today, Number(when.slice(1, -1)), when.slice(-1));
    else {
      const ahead = (WEEKDAYS.indexOf(when) - to_utc(today).getUTCDay() + 7) % 7 || 7;
      day = add_to_day(today, ahead, 'd');
    }
    return `${key}:${day}`;
  });
}

const SHORT_DAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
const SHORT_MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

// A day as "Tue 23 Dec", with the year when it is not `today`'s.
export function day_text(iso, today = local_day()) {
  const date = to_utc(iso);
  const label = `${SHORT_DAYS[date.getUTCDay()]} ${date.getUTCDate()} ${SHORT_MONTHS[date.getUTCMonth()]}`;
  return iso.slice(0, 4) === today.slice(0, 4) ? label : `${label} ${iso.slice(0, 4)}`;
}

// How a day reads on a chip: "Today", "Tomorrow", "Yesterday", else as
// day_text has it.
export function day_label(iso, today) {
  const apart = days_between(today, iso);
  if (apart === 0) return 'Today';
  if (apart === 1) return 'Tomorrow';
  if (apart === -1) return 'Yesterday';
  return day_text(iso, today);
}

// Whether a due day is past, today's, or later, on `today`.
export function due_state(iso, today) {
  return iso < today ? 'overdue' : iso === today ? 'today' : 'later';
}
