// The stepped search must answer exactly what the component's own cursors answer. Every case puts the same
// state and query to both and compares the answers: nothing here is an expectation written by hand.
import { describe, expect, it } from 'vitest';
import { EditorSelection, EditorState, Text } from '@codemirror/state';
import { SearchCursor, SearchQuery } from '@codemirror/search';
import { cursorSteps, drain, matchAll, nextMatch, prevMatch, textSteps, type Step } from './matches';

interface Match {
  from: number;
  to: number;
  precise?: boolean;
  match?: RegExpExecArray | null;
}

/** The component's query object, which `create` (internal, untyped) makes. */
interface ComponentQuery {
  nextMatch(state: EditorState, curFrom: number, curTo: number): Match | null;
  prevMatch(state: EditorState, curFrom: number, curTo: number): Match | null;
  matchAll(state: EditorState, limit: number): Match[] | null;
}

const componentQuery = (query: SearchQuery) => (query as unknown as { create(): ComponentQuery }).create();

/** Modes are letters: c respects case, w whole words, r regular expression, l literal. */
function queryOf(search: string, mode: string): SearchQuery {
  return new SearchQuery({
    search,
    caseSensitive: mode.includes('c'),
    wholeWord: mode.includes('w'),
    regexp: mode.includes('r'),
    literal: mode.includes('l'),
  });
}

const describeQuery = (q: SearchQuery) =>
  JSON.stringify({
    search: q.search,
    caseSensitive: q.caseSensitive,
    wholeWord: q.wholeWord,
    regexp: q.regexp,
    literal: q.literal,
  });

const describeText = (doc: Text) =>
  doc.length <= 240 ? JSON.stringify(doc.toString()) : `a text of ${doc.lines} lines and ${doc.length} characters`;

/** What is compared of a match: its range, its precision and, for an expression, its groups. */
function shown(m: Match | null | undefined, groups: boolean) {
  if (!m) return null;
  const range = { from: m.from, to: m.to, precise: m.precise };
  if (!groups) return range;
  return { ...range, groups: m.match ? [...m.match] : null, named: m.match?.groups ? { ...m.match.groups } : null };
}

function drainCursor(cursor: { next(): { done: boolean; value: Match } }): Match[] {
  const out: Match[] = [];
  for (;;) {
    const { done, value } = cursor.next();
    if (done) return out;
    out.push(value);
  }
}

const componentCursor = (state: EditorState, query: SearchQuery, from?: number, to?: number) =>
  drainCursor(query.getCursor(state, from, to) as unknown as { next(): { done: boolean; value: Match } });

/**
 * The steps of a search, checked on the way: progress never goes back nor past the text, and the search
 * comes to an end (one that stalls, or finds more matches than the text has positions, would otherwise
 * hold the test for ever).
 */
function* checked<T>(steps: Generator<Step, T>, length: number): Generator<Step, T> {
  const limit = 1000 + length / 100;
  let reached = 0;
  let progress = 0;
  let still = 0;
  let found = 0;
  for (;;) {
    const next = steps.next();
    if (next.done) return next.value;
    const step = next.value;
    if (!('reached' in step)) {
      if (++found > length + 1) throw new Error(`more than ${length + 1} matches, the last at ${step.from}-${step.to}`);
    } else {
      if (!(step.reached >= reached && step.reached <= length))
        throw new Error(`progress went to ${step.reached} after ${reached} in a text of ${length}`);
      still = step.reached === reached ? still + 1 : 0;
      if (++progress > limit || still > 200)
        throw new Error(`no end after ${progress} progress steps, the last at ${step.reached}`);
      reached = step.reached;
    }
    yield step;
  }
}

function matchesOf(steps: Generator<Step, void>, length: number): Match[] {
  const out: Match[] = [];
  for (const step of checked(steps, length)) if (!('reached' in step)) out.push(step);
  return out;
}

function answer(f: () => unknown): string {
  try {
    return JSON.stringify(f());
  } catch (e) {
    return `throws ${String(e)}`;
  }
}

/** Counts the answers that differ and keeps the first few, so that a failure shows more than one case. */
class Comparison {
  where = '';
  private readonly differences: string[] = [];
  private answers = 0;
  private differing = 0;

  same(what: string, fast: () => unknown, component: () => unknown): void {
    this.answers++;
    const expected = answer(component);
    const actual = answer(fast);
    if (actual === expected) return;
    if (++this.differing <= 8)
      this.differences.push(`${this.where}\n${what}\n  component:  ${expected}\n  matches.ts: ${actual}`);
  }

  verdict(): void {
    expect(this.differences.join('\n\n'), `${this.differing} of ${this.answers} answers differ`).toBe('');
  }
}

interface Sample {
  cursors: number[];
  ranges: [number, number][];
}

function compareQuery(c: Comparison, state: EditorState, query: SearchQuery, sample: Sample): void {
  const groups = query.regexp;
  const length = state.doc.length;
  const list = (ms: Match[] | null) => ms && ms.map((m) => shown(m, groups));
  const all = componentCursor(state, query);
  c.same(
    'cursorSteps()',
    () => list(matchesOf(cursorSteps(state, query), length)),
    () => list(all),
  );
  for (const [from, to] of sample.ranges)
    c.same(
      `cursorSteps(${from}, ${to})`,
      () => list(matchesOf(cursorSteps(state, query, from, to), length)),
      () => list(componentCursor(state, query, from, to)),
    );

  const component = componentQuery(query);
  const selections: [number, number][] = [
    ...sample.cursors.map((p): [number, number] => [p, p]),
    ...sample.ranges.filter(([a, b]) => a < b).slice(0, 4),
    ...[...all.slice(0, 6), ...all.slice(6).slice(-2)].map((m): [number, number] => [m.from, m.to]),
  ];
  for (const [a, b] of selections) {
    c.same(
      `nextMatch(${a}, ${b})`,
      () => shown(drain(checked(nextMatch(state, query, a, b), length)), groups),
      () => shown(component.nextMatch(state, a, b), groups),
    );
    c.same(
      `prevMatch(${a}, ${b})`,
      () => shown(drain(checked(prevMatch(state, query, a, b), length)), groups),
      () => shown(component.prevMatch(state, a, b), groups),
    );
  }
  for (const limit of new Set([0, 1, all.length - 1, all.length, all.length + 1]))
    if (limit >= 0)
      c.same(
        `matchAll(${limit})`,
        () => list(drain(checked(matchAll(state, query, limit), length))),
        () => list(component.matchAll(state, limit)),
      );
}

function compareText(c: Comparison, doc: Text, text: string, ranges: [number, number][]): void {
  const list = (ms: Match[]) => ms.map((m) => shown(m, false));
  c.same(
    `textSteps(${JSON.stringify(text)})`,
    () => list(matchesOf(textSteps(doc, text), doc.length)),
    () => list(drainCursor(new SearchCursor(doc, text))),
  );
  for (const [from, to] of ranges)
    c.same(
      `textSteps(${JSON.stringify(text)}, ${from}, ${to})`,
      () => list(matchesOf(textSteps(doc, text, from, to), doc.length)),
      () => list(drainCursor(new SearchCursor(doc, text, from, to))),
    );
}

/** Where searches go wrong: the ends, either side of line breaks, inside surrogate pairs and before marks. */
function landmarks(doc: Text): number[] {
  const text = doc.toString();
  const at = new Set([0, 1, 2, text.length - 2, text.length - 1, text.length]);
  for (const n of new Set([1, 2, 3, doc.lines - 1, doc.lines])) {
    if (n < 1 || n > doc.lines) continue;
    const line = doc.line(n);
    for (const p of [line.from, line.from + 1, line.to - 1, line.to]) at.add(p);
  }
  let pairs = 0;
  let marks = 0;
  for (let i = 1; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code >= 0xdc00 && code < 0xe000 && pairs < 3 && ++pairs) at.add(i);
    else if (/\p{M}/u.test(text[i]) && marks < 3 && ++marks) at.add(i);
  }
  return [...at].filter((p) => p >= 0 && p <= text.length).sort((a, b) => a - b);
}

function spread<T>(items: T[], count: number): T[] {
  if (items.length <= count) return items;
  return Array.from({ length: count }, (_, i) => items[Math.round((i * (items.length - 1)) / (count - 1))]);
}

function pairsOf(ends: number[]): [number, number][] {
  const out: [number, number][] = [];
  for (let i = 0; i < ends.length; i++) for (let j = i; j < ends.length; j++) out.push([ends[i], ends[j]]);
  return out;
}

interface Group {
  name: string;
  texts: (string | Text)[];
  queries: string[];
  modes: string[];
  /** The states made of each text; by default one with the cursor at 0 and no language. */
  states?: ((doc: Text) => EditorState)[];
  /** Positions for the cursors and the ends of the ranges, instead of the landmarks. */
  points?: (doc: Text) => number[];
  /** Ranges for the cursor searches, instead of every pair of ten points. */
  ranges?: (doc: Text) => [number, number][];
}

/** The search field's text as the panel reads it, unless literal: what a selection holding it would be. */
const panelText = (search: string) =>
  search.replace(/\\([nrt\\])/g, (_, ch: string) => (ch === 'n' ? '\n' : ch === 'r' ? '\r' : ch === 't' ? '\t' : '\\'));

const ALL_STRING_MODES = ['', 'c', 'w', 'cw'];
const ALL_REGEXP_MODES = ['r', 'rc', 'rw', 'rcw'];

function runGroup(group: Group): void {
  const c = new Comparison();
  for (const text of group.texts) {
    const doc = typeof text === 'string' ? Text.of(text.split('\n')) : text;
    const points = group.points?.(doc) ?? landmarks(doc);
    const sample: Sample = {
      cursors: doc.length <= 40 && !group.points ? Array.from({ length: doc.length + 1 }, (_, i) => i) : points,
      ranges: group.ranges?.(doc) ?? pairsOf(spread(points, 10)),
    };
    const states = (group.states ?? [(d: Text) => EditorState.create({ doc: d })]).map((make) => make(doc));
    for (const search of group.queries) {
      if (group.modes.some((m) => !m.includes('r')))
        for (const text of new Set([search, panelText(search)])) {
          c.where = `${group.name}: the text ${JSON.stringify(text)} in ${describeText(doc)}`;
          // A few of the ranges: the queries below try every one.
          compareText(c, doc, text, spread(sample.ranges, 6));
        }
      for (const mode of group.modes) {
        const query = queryOf(search, mode);
        if (!query.valid) throw new Error(`the fixture's query ${describeQuery(query)} is not valid`);
        for (const [n, state] of states.entries()) {
          c.where = `${group.name}: query ${describeQuery(query)} in ${describeText(doc)}`;
          if (states.length > 1) c.where += ` (state ${n}, cursor at ${state.selection.main.head})`;
          compareQuery(c, state, query, sample);
        }
      }
    }
  }
  c.verdict();
}

// Text.of puts 32 lines in a leaf: "tail" ends the last line of each leaf, "head" starts the first.
const LEAVES = Text.of(
  Array.from({ length: 4000 }, (_, i) =>
    i === 5 || i === 3990 ? `L${i} needle` : i % 32 === 31 ? `L${i} tail` : i % 32 === 0 ? `head L${i}` : `L${i}`,
  ),
);

function leafStarts(doc: Text, at = 0, out: number[] = []): number[] {
  if (!doc.children) out.push(at);
  else
    for (const child of doc.children) {
      leafStarts(child, at, out);
      at += child.length + 1;
    }
  return out;
}

function leafPoints(doc: Text): number[] {
  const text = doc.toString();
  const starts = leafStarts(doc).slice(1);
  const chosen = [...starts.slice(0, 3), starts[starts.length >> 1], ...starts.slice(-2)];
  const needles = [text.indexOf('needle'), text.lastIndexOf('needle')];
  const at = [0, 1, doc.length - 1, doc.length, ...chosen.flatMap((s) => [s - 2, s - 1, s, s + 1])];
  at.push(...needles.flatMap((n) => [n, n + 1, n + 6]), needles[0] + 12_000);
  return [...new Set(at)].sort((a, b) => a - b);
}

// One line of 200 000 characters, with a second short one. Looking back for "\ufb03" from 10 002 characters
// after "ffi", the component's chunks meet inside "ffi" and neither holds it: the search wraps.
const LONG = (() => {
  let line = 'abcdefghij'.repeat(20_000);
  for (const [at, piece] of [
    [199_990, 'needle'],
    [150_000, '\u00e9😀'],
    [100_000, ' needle '],
    [60_000, 'ffi'],
    [5, 'needle'],
  ] as const)
    line = line.slice(0, at) + piece + line.slice(at);
  return Text.of([line, 'tail needle \ufb03']);
})();

function longPoints(doc: Text): number[] {
  const text = doc.toString();
  const ffi = text.indexOf('ffi');
  const middle = text.indexOf(' needle ');
  const pair = text.indexOf('😀') + 1;
  const end = doc.line(1).to;
  return [0, 5, ffi + 10_001, ffi + 10_002, ffi + 10_003, middle, pair + 10_000, end, end + 1, doc.length];
}

function longRanges(doc: Text): [number, number][] {
  const text = doc.toString();
  const pair = text.indexOf('😀') + 1;
  return [
    [3, text.indexOf(' needle ') + 8],
    [text.indexOf('ffi') + 1, pair],
    [pair, doc.length - 2],
  ];
}

const EDITED_BEFORE = Text.of(Array.from({ length: 1200 }, (_, i) => `w${i} fine`));
// From the end backwards, so that every position is one of the text before.
const EDITED_AFTER = EDITED_BEFORE.replace(EDITED_BEFORE.length, EDITED_BEFORE.length, Text.of([' fi\u00f1e']))
  .replace(EDITED_BEFORE.line(1001).to, EDITED_BEFORE.line(1001).to, Text.of([' \uff26\uff29\uff2e\uff25 \u212a']))
  .replace(EDITED_BEFORE.line(41).from, EDITED_BEFORE.line(41).from, Text.of(['\ufb01ne ']));

// Apostrophes and hyphens are word characters from position 10 on; whole words follow the cursor's language.
const wordCharsFrom10 = EditorState.languageData.of((_state, pos) => (pos >= 10 ? [{ wordChars: "'-" }] : []));

const GROUPS: Group[] = [
  {
    name: 'accents, composed and decomposed',
    texts: [
      'caf\u00e9 Caf\u00e9 CAF\u00c9 cafe\u0301 CAFE\u0301 cafe \u00e9e \u00e9\u00e9\n\u00c9t\u00e9 \u00e9t\u00e9 E\u0301te\u0301',
      '\u0301e\u0301\u0301 e\u0301\u0301 \u0301',
      'a\u0323\u0301 a\u0301\u0323 \u1ea1\u0301',
      '\u00e9',
      '',
    ],
    queries: [
      '\u00e9',
      '\u00c9',
      'e',
      'E',
      'e\u0301',
      'cafe',
      'caf\u00e9',
      'CAF\u00c9',
      'cafe\u0301',
      '\u0301',
      '\u0301e',
      'e\u0301\u0301',
      '\u00e9e',
      'a\u0301\u0323',
      'a\u0323',
      '\u1ea1',
      '\u00e9t\u00e9',
    ],
    modes: ALL_STRING_MODES,
  },
  {
    name: 'ligatures and compatibility characters',
    texts: [
      '\ufb01ne fine FINE \ufb01 \u00bd 1\u20442 x\u00b2 x2 \uff21\uff22\uff43 abc a\u00a0b a\u202fb a b',
      'K k \u212a \u017f s S \u00df ss SS \u01c5 d\u017e \ufb03 ffi',
      '\ufb01',
    ],
    queries: [
      'fi',
      '\ufb01',
      'FI',
      '\ufb01ne',
      'i',
      'f',
      'ine',
      '1\u20442',
      '\u00bd',
      '2',
      'x\u00b2',
      'abc',
      '\uff21\uff22\uff23',
      'a b',
      'a\u00a0b',
      'a\u202fb',
      ' ',
      'k',
      'K',
      '\u212a',
      's',
      '\u017f',
      'S',
      '\u00df',
      'ss',
      'd\u017e',
      '\u01c5',
      'ffi',
      '\ufb03',
      'f\ufb01',
    ],
    modes: ALL_STRING_MODES,
  },
  {
    name: 'Greek sigma and the dotted capital I',
    texts: [
      '\u03a3\u038a\u03a3\u03a5\u03a6\u039f\u03a3 \u03c3\u03af\u03c3\u03c5\u03c6\u03bf\u03c2 \u039f\u0394\u039f\u03a3 \u03bf\u03b4\u03cc\u03c2 \u03bf\u03b4\u03bf\u03c3 \u03bf\u03b4\u03bf\u03c2 \u03a3 \u03c2 \u03c3 \u03a3\u0391',
      '\u0130stanbul istanbul \u0130STANBUL i\u0307stanbul I \u0131 i \u0130',
    ],
    queries: [
      '\u03a3',
      '\u03c3',
      '\u03c2',
      '\u039f\u0394\u039f\u03a3',
      '\u03bf\u03b4\u03bf\u03c2',
      '\u03bf\u03b4\u03bf\u03c3',
      '\u039f\u0394\u039f\u03a3 ',
      '\u03a3\u03a5',
      '\u03c3\u03b1',
      '\u0130',
      'i',
      'i\u0307',
      'I',
      '\u0131',
      '\u0130stanbul',
      'istanbul',
      '\u0307',
    ],
    modes: ALL_STRING_MODES,
  },
  {
    name: 'astral characters and lone surrogates',
    texts: [
      '😀a😀 𝐀𝐁𝐂 ABC abc \u{10400}\u{10428} \u{10428}\u{10400}\nend😀',
      '\ud800x\udc00 \udc00\ud800 😀',
      '😀',
      // A bold alpha is two units that normalize to one, "α", which is not ASCII.
      '\u{1d6c2}ab \u{1d6c2}\u{1d6c2}ab ab\u{1d6c2} \u{1d6c2}',
    ],
    queries: [
      '\u03b1ab',
      '\u03b1\u03b1ab',
      'ab\u03b1',
      '\u0391AB',
      '\u{1d6c2}ab',
      '😀',
      'a😀',
      '😀\\n',
      '𝐀',
      'A',
      'a',
      'ABC',
      '𝐀𝐁',
      '\u{10400}',
      '\u{10428}',
      '\u{10400}\u{10428}',
      '\ud800',
      '\udc00',
      '\ud83d',
      '\ude00',
      '\ud800x',
      'x\udc00',
      '\udc00\ud800',
    ],
    modes: ALL_STRING_MODES,
  },
  {
    name: 'whole words',
    texts: [
      "foo foo_bar foo1 1foo l'foo foo' _foo foo-bar\nfoo\nbarfoo foo",
      'foo',
      '\u00e9foo foo\u00e9 e\u0301foo foo\u0301 \ufb01foo foo\u00bd 😀foo 𝐀foo',
      '12 123 a12 12a \u00bd12 \u00b212 12_',
      "don't don 't t' 'don",
    ],
    queries: [
      'foo',
      'o',
      'foo ',
      ' foo',
      'oo',
      'fo',
      '12',
      '2',
      'don',
      "'t",
      't',
      "n't",
      'o f',
      '_',
      "'",
      '-',
      '\u00e9',
      '\u0301',
      'foo\\nbar',
      '\\nfoo\\n',
    ],
    modes: ALL_STRING_MODES,
  },
  {
    name: "whole words with the language's word characters",
    texts: ["don't l'foo foo-bar -foo- don't l'foo foo-bar"],
    queries: ['don', 't', 'foo', 'l', 'bar', "'foo", 'foo-'],
    modes: ['w', 'cw', 'rw'],
    states: [
      (doc) => EditorState.create({ doc, extensions: wordCharsFrom10 }),
      (doc) => EditorState.create({ doc, selection: EditorSelection.cursor(12), extensions: wordCharsFrom10 }),
    ],
  },
  {
    name: 'regular expressions within lines',
    texts: ['abc ABC aBc\nline 2\n\nab12 x_y\nxxx\n', 'aaa\naaa', 'x\u00e9 \u00bd\u00b2 😀\u{10400}', ''],
    queries: [
      'abc',
      'a',
      '^',
      '$',
      '^$',
      '$^',
      '^a',
      'c$',
      '\\bx',
      'x*',
      '\\b',
      '\\B',
      '(?=a)',
      '(?<=a)b',
      '(?<!a)b',
      '(a)(b)?',
      '(?<first>a)(?<second>b)?',
      '(\\w)\\1',
      '(?<c>\\w)\\k<c>',
      'a|ab|abc',
      '[a-c]+',
      '.',
      '.*',
      '\\d+',
      '\\w+',
      '\\S+',
      '[\\0-\\x7f]+',
      '\\cJ',
      '\\x0a',
      '\\u000a',
      '\\u{a}',
      '\\p{L}+',
      '\\P{L}+',
      '\\p{Lu}',
      'a{2}',
      'x?',
      '(?:)',
    ],
    modes: ALL_REGEXP_MODES,
  },
  {
    name: 'regular expressions across lines',
    texts: ['ab\ncd\nab cd\n\n ab\t\n', 'x\n\ny\n', 'a😀\n😀b', ''],
    queries: [
      '\\s',
      '\\s+',
      '\\W',
      '\\W+',
      '\\D',
      '\\D+',
      '\\n',
      'b\\nc',
      '\\n\\n',
      '[^a]',
      '[^]',
      '[^]*',
      '[^a-z]+',
      '\\r',
      '\\n?',
      '\\s*',
      '$\\n^',
      '(?<=\\n)a',
      '(?<![^])\\w',
      '\\s^c',
      'b$\\s',
      '^\\s*$',
      '\\n(?=c)',
      '(\\w)\\n\\1',
      '(?<=b)\\s',
      '\\b\\s',
      'b\nc',
      '.\\n.',
      '[\\s\\S]',
      '\\S\\s\\S',
      '😀\\n',
      '[^\\n]+',
      '^a|\\\\s',
      '(?<l>\\w)$\\n',
    ],
    modes: ALL_REGEXP_MODES,
  },
  {
    name: 'regular expressions ignoring case with Unicode folding',
    texts: [
      's S \u017f k K \u212a \u00df \u1e9e ss \u03a3 \u03c3 \u03c2 \u00e9 \u00c9 e\u0301 \u0130 i \u0131 \u{10400} \u{10428}',
    ],
    queries: [
      's',
      'k',
      '\u00df',
      '\u1e9e',
      '\u03c3',
      '\u03c2',
      '[a-z]+',
      '\\w+',
      '\u00e9',
      'i',
      '\u0130',
      '\u{10400}',
      '[\u{10400}-\u{1040f}]',
      '\\p{Lu}',
      '\\u{10428}',
      'ss',
    ],
    modes: ['r', 'rc', 'rw'],
  },
  {
    name: 'a line break in a plain query',
    texts: ['a\nb a\\nb a\\\\nb\na\tb a\\tb ab', 'x\na\nb\n', '\n\n\n', 'ab'],
    queries: ['a\\nb', 'a\\\\nb', '\\n', '\\n\\n', 'b\\n', '\\na', 'a\\tb', '\\\\', 'a\nb', '\n', 'b\\na\\nb', 'b\\na\\nb\\n'],
    modes: ['', 'c', 'w', 'l', 'lw'],
  },
  {
    name: 'plain queries longer than a line or the text',
    texts: ['ab\ncd\nabcd\nab', 'abc', ''],
    queries: [
      'ab\\ncd',
      'b\\ncd\\na',
      'abcd\\nab',
      'abcdefgh',
      'abc\\n',
      'cd\\nabcd\\nab',
      'ab\\ncd\\nabcd\\nab',
      'ab\\ncd\\nabcd\\nabc',
    ],
    modes: ['', 'c', 'w'],
  },
  {
    name: 'expressions longer than a line or the text',
    texts: ['ab\ncd\nabcd\nab', 'abc', ''],
    queries: ['ab\\ncd', 'b\\ncd\\na', 'abcd\\nab', 'abcdefgh', 'b\\n[^]+', 'cd\\nabcd\\nab', '[^]{4,}', 'ab\\ncd\\nabcd\\nab$'],
    modes: ['r', 'rc', 'rw'],
  },
  {
    name: "plain queries at the boundaries of the text's leaves",
    texts: [LEAVES],
    queries: ['tail\\nhead', 'NEEDLE', 'head', '\\n', 'needle\\nL'],
    modes: ['', 'c', 'w'],
    points: leafPoints,
    ranges: (doc) => pairsOf(spread(leafPoints(doc), 6)),
  },
  {
    name: "expressions at the boundaries of the text's leaves",
    texts: [LEAVES],
    queries: [
      'tail\\nhead',
      'l$\\n^h',
      '\\d\\n\\w',
      '^head',
      'tail$',
      '(?<=tail\\n)head',
      'needle',
      'ne+dle\\s',
      'tail(?![^]*needle)',
      '[^]{3}needle',
      'L\\d+ tail\\n(?=head)',
      '(?<![^])\\w+',
      '^',
    ],
    modes: ['r', 'rc', 'rw'],
    points: leafPoints,
    ranges: (doc) => pairsOf(spread(leafPoints(doc), 6)),
  },
  {
    // The same text before and after edits that bring characters normalizing to ASCII into some of its
    // leaves, searched one after the other as a window would: what is learnt of a leaf must not outlive it.
    name: 'plain queries in a text before and after an edit',
    texts: [EDITED_BEFORE, EDITED_AFTER, EDITED_BEFORE],
    queries: ['fine', 'FINE', 'ine', 'e w', 'w1000 fine'],
    modes: ['', 'c', 'w'],
    points: (doc) => [0, 1, doc.line(41).from, doc.line(41).from + 2, doc.line(1001).to, doc.length - 3, doc.length],
    ranges: (doc) => [
      [0, doc.length],
      [doc.line(41).from + 1, doc.line(1001).to],
    ],
  },
  {
    // Matches of five lines each that tile a text long enough to be searched in several ranges: whatever
    // the ranges' ends, matches straddle them.
    name: 'plain queries across the lines of a long text',
    texts: [Text.of(Array.from({ length: 70_000 }, () => 'ab'))],
    queries: ['ab\\nab\\nab\\nab\\nab'],
    modes: ['', 'c', 'w'],
    points: (doc) => [0, 1, 5, 135_001, doc.length - 1, doc.length],
    ranges: (doc) => [
      [0, doc.length],
      [5, doc.length - 5],
      [70_001, 205_003],
    ],
  },
  {
    // Looking back from 15 000 to 15 030, the first window of 10 000 starts inside or just before a match:
    // a last match that starts within ten characters of the window's start makes the window grow, and
    // the grown window may find a match that swallows it ("cxxxxxa" rather than its "a").
    name: 'expressions looked for backwards from a window that starts inside a match',
    texts: [
      'b'.repeat(5000) + 'a'.repeat(30) + 'b'.repeat(12_000),
      'b\n'.repeat(2500) + 'a'.repeat(30) + '\nb'.repeat(6000),
      'b'.repeat(5000) + 'cxxxxxa' + 'b'.repeat(12_000),
    ],
    queries: ['a+', 'a+(?=b)', '(?<=b)a+', '[^b]+', '\\n?a+\\n?', '^a+', 'cx*a|a', 'cx*a|\\n?a'],
    modes: ['r', 'rw'],
    points: (doc) => [0, 5000, 5015, 5030, 15_000, 15_002, 15_004, 15_015, 15_025, 15_031, doc.length],
    ranges: (doc) => [
      [0, doc.length],
      [5015, doc.length],
    ],
  },
  {
    // The multi-line cursor's first window runs to the end of the line 5 000 characters on, which may lie
    // past the end of the range.
    name: 'expressions in a range that ends inside a line longer than the first window',
    texts: [Text.of(['x'.repeat(5100) + ' y z', 'w y'])],
    queries: ['\\sy', '\\s', '[^x]+', 'y', '(?<=x)\\s', '\\n'],
    modes: ['r', 'rw'],
    points: (doc) => [0, 10, 5050, 5099, 5100, 5101, 5102, 5104, doc.line(2).from, doc.length],
    ranges: (doc) => [
      [0, 5050],
      [0, 5101],
      [10, 5103],
      [5000, 5104],
      [5102, doc.length],
    ],
  },
  {
    name: 'plain queries in a very long line',
    texts: [LONG],
    queries: ['NEEDLE', '\ufb03', 'jabc', '\u00e9😀'],
    modes: ['', 'w'],
    points: longPoints,
    ranges: longRanges,
  },
  {
    name: 'expressions in a very long line',
    texts: [LONG],
    queries: ['ne+dle', 'needle$', '^abc', '\\sneedle', '(?<=j)needle', 'ffi|NEEDLE', 'j(?=abc)', '😀.'],
    modes: ['r', 'rc'],
    points: longPoints,
    ranges: longRanges,
  },
];

describe('the same matches as the component', () => {
  it.each(GROUPS.map((group) => [group.name, group] as const))('%s', (_name, group) => runGroup(group));
});

function prng(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), a | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const below = (rand: () => number, n: number) => Math.floor(rand() * n);
const pick = <T>(rand: () => number, list: readonly T[]): T => list[below(rand, list.length)];

const TOKENS = [
  'a',
  'b',
  'c',
  'A',
  'B',
  'e',
  'E',
  's',
  'S',
  'f',
  'i',
  'I',
  '1',
  '2',
  ' ',
  ' ',
  '\n',
  '\n',
  '\u00e9',
  'e\u0301',
  '\u00c9',
  '\u00df',
  '\ufb01',
  '\u03a3',
  '\u03c3',
  '\u03c2',
  '\u00a0',
  '😀',
  '_',
  "'",
  '\u00b2',
  '\u212a',
  '\u017f',
  '\u0130',
  '𝐀',
  '\u{1d6c2}',
  '\u03b1',
];

// Pieces valid under the component's flags (u forbids quantified assertions and stray braces).
const PATTERN_CHARS = ['a', 'b', 'e', 'A', 's', ' ', '\u00e9', '\u00df', '\u03a3', '\u03c2', '😀', '_', "'", '1'];
const PATTERN_CLASSES = [
  '[ab]',
  '[a-e]',
  '[^a]',
  '[^\\n]',
  '[\\s\\S]',
  '[\u00e9😀]',
  '[A-Z]',
  '\\w',
  '\\W',
  '\\d',
  '\\D',
  '\\s',
  '\\S',
  '.',
  '\\n',
];
const PATTERN_ASSERTIONS = ['^', '$', '\\b', '\\B', '(?=a)', '(?<=\\s)', '(?<!\\w)'];
const QUANTIFIERS = ['*', '+', '?', '*?', '{1,2}'];

function pattern(rand: () => number, depth = 0): string {
  const alternatives = rand() < 0.2 ? 2 : 1;
  return Array.from({ length: alternatives }, () => {
    let out = '';
    for (let n = 1 + below(rand, 3); n > 0; n--) out += patternPiece(rand, depth);
    return out;
  }).join('|');
}

function patternPiece(rand: () => number, depth: number): string {
  const r = rand();
  if (r < 0.15) return pick(rand, PATTERN_ASSERTIONS);
  if (r < 0.2) return `(${pick(rand, PATTERN_CHARS)})\\1`;
  const atom =
    r < 0.5
      ? pick(rand, PATTERN_CHARS)
      : r < 0.8 || depth > 1
        ? pick(rand, PATTERN_CLASSES)
        : `(${rand() < 0.5 ? '' : '?:'}${pattern(rand, depth + 1)})`;
  return rand() < 0.3 ? atom + pick(rand, QUANTIFIERS) : atom;
}

function changeCase(rand: () => number, text: string): string {
  const r = rand();
  return r < 0.25 ? text.toUpperCase() : r < 0.5 ? text.toLowerCase() : text;
}

/** A piece of the text by its characters, a piece by UTF-16 units (it may split a pair), random tokens, a pattern. */
function queriesFor(rand: () => number, tokens: string[], pieceTokens: number): string[] {
  const text = tokens.join('');
  const out: string[] = [];
  if (tokens.length) {
    const from = below(rand, tokens.length);
    let piece = changeCase(rand, tokens.slice(from, from + 1 + below(rand, pieceTokens)).join(''));
    if (rand() < 0.3) piece = piece.replaceAll('\n', '\\n');
    out.push(piece);
    const at = below(rand, text.length);
    out.push(text.slice(at, at + 1 + below(rand, 3)));
  }
  out.push(Array.from({ length: 1 + below(rand, 3) }, () => pick(rand, TOKENS)).join(''));
  out.push(pattern(rand));
  return out.filter((q) => q.length > 0);
}

const RANDOM_MODES = ['', 'c', 'w', 'cw', 'r', 'rc', 'rw', 'rcw'];

function compareRandom(c: Comparison, seed: number, tokens: string[], queries: string[], rand: () => number): void {
  const doc = Text.of(tokens.join('').split('\n'));
  const state = EditorState.create({ doc, selection: EditorSelection.cursor(below(rand, doc.length + 1)) });
  const position = () => below(rand, doc.length + 1);
  const range = (): [number, number] => {
    const a = position();
    const b = position();
    return a <= b ? [a, b] : [b, a];
  };
  for (const search of queries) {
    // Patterns hold backslashes, which a plain query reads as the panel does unless it is literal.
    const literal = rand() < 0.5 ? 'l' : '';
    const sample: Sample = { cursors: [0, doc.length, position(), position()], ranges: [range(), range()] };
    c.where = `seed ${seed}: the text ${JSON.stringify(search)} in ${describeText(doc)}`;
    compareText(c, doc, search, sample.ranges);
    for (const mode of RANDOM_MODES) {
      const query = queryOf(search, mode.includes('r') ? mode : mode + literal);
      if (!query.valid) continue;
      c.where = `seed ${seed}: query ${describeQuery(query)} in ${describeText(doc)}, cursor at ${state.selection.main.head}`;
      compareQuery(c, state, query, sample);
    }
  }
}

describe('the same matches as the component on generated texts', () => {
  it('short texts, 500 seeds', () => {
    const c = new Comparison();
    for (let seed = 1; seed <= 500; seed++) {
      const rand = prng(seed);
      const tokens = Array.from({ length: below(rand, 30) }, () => pick(rand, TOKENS));
      compareRandom(c, seed, tokens, queriesFor(rand, tokens, 4), rand);
    }
    c.verdict();
  });

  it('sparse texts of 5 000 to 25 000 characters, longer than the chunks the cursors work in', () => {
    const c = new Comparison();
    for (let seed = 10_001; seed <= 10_008; seed++) {
      const rand = prng(seed);
      const common = ['a', ' ', 'b', '\n', 'ab', 'aa'];
      const tokens = Array.from({ length: 4000 + below(rand, 8000) }, () =>
        rand() < 0.9 ? pick(rand, common) : pick(rand, TOKENS),
      );
      compareRandom(c, seed, tokens, queriesFor(rand, tokens, 6).slice(0, 3), rand);
    }
    c.verdict();
  });
});

describe('progress', () => {
  // About four million characters and no match: the search must hand the window back on its way.
  const doc = Text.of(Array.from({ length: 200_000 }, (_, i) => `ligne ${i} sans rien`));
  const state = EditorState.create({ doc });
  const progressSteps = (steps: Generator<Step, unknown>) => {
    let n = 0;
    for (const step of checked(steps, doc.length)) if ('reached' in step) n++;
    return n;
  };

  it.each([
    ['a plain query', { search: 'absent' }],
    ['an expression within lines', { search: 'abs?ent', regexp: true }],
    ['an expression across lines', { search: 'rien\\sabsent', regexp: true }],
  ])('%s reports how far it has come', (_name, config) => {
    const query = new SearchQuery(config);
    expect(progressSteps(cursorSteps(state, query)), 'cursorSteps').toBeGreaterThan(1);
    expect(progressSteps(nextMatch(state, query, 0, 0)), 'nextMatch').toBeGreaterThan(1);
    expect(progressSteps(prevMatch(state, query, doc.length, doc.length)), 'prevMatch').toBeGreaterThan(1);
    expect(progressSteps(matchAll(state, query, 1000)), 'matchAll').toBeGreaterThan(1);
  });

  it('so does the search of a selected text', () => expect(progressSteps(textSteps(doc, 'absent'))).toBeGreaterThan(1));
});
