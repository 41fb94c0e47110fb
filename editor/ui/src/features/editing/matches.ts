// The matches of a search query in a document of any size, exactly as the editor component's own search
// cursors find them, but looked for in the document's stored lines with the platform's indexOf and
// regular expressions instead of a character at a time, and in steps that give the window its turns.
//
// What "exactly" means here, and how it is kept:
// - A plain query is compared after each code point of the text is normalized on its own (NFKD, then
//   lower case when the case is ignored) against the query normalized as a whole. Each line holding a
//   possible match is checked with that very comparison, carried over from the component; which lines
//   are checked is decided by an anchor, the longest run of the normalized query that only ASCII text can
//   give (below). A query holding a line break goes through the component's own cursor, range by range.
// - A regular expression runs as the component runs it: on each line (lastIndex, empty matches and the
//   clipping of the range the same), or, when it may span lines, on the same growing window of text, up
//   to 16 Mi characters, past which the window moves on instead.
// - Searching backwards repeats the component's chunks; within the one chunk that holds the answer, the
//   component's own cursor gives it.
import { CharCategory, findClusterBreak, type EditorState, type Text } from '@codemirror/state';
import { SearchCursor, type SearchQuery } from '@codemirror/search';
import { StoredLines as Lines } from '../../doc';

export interface Found {
  from: number;
  to: number;
  /** False when the match starts or ends inside a character that normalizes to several. */
  precise: boolean;
  match?: RegExpExecArray;
}

/** A step of a long search: the share of its work done, from 0 to 1. */
export interface Reached {
  reached: number;
}

export type Step = Found | Reached;

export const isFound = (step: Step): step is Found => 'from' in step;

/** About this many characters are looked at between two steps. */
const STEP_CHARS = 1 << 17;

/** The component's backward search looks in chunks of this size. */
const PREV_CHUNK = 10000;

/** The component's multi-line regular expression cursor starts with a window of this size. */
const MULTILINE_BASE = 5000;

/** Past this, the window of a multi-line expression moves on instead of growing. */
const WINDOW_CAP = 1 << 24;
const WINDOW_OVERLAP = 1 << 20;

/** What a query needs from the component's search state, as the component builds it. */
interface Spec {
  search: string;
  caseSensitive: boolean;
  regexp: boolean;
  wholeWord: boolean;
  literal: boolean;
}

/** The query as the panel reads a plain search: `\n`, `\r`, `\t` and `\\` unless it is literal. */
export function unquoted(query: Spec, text = query.search): string {
  if (query.literal) return text;
  return text.replace(/\\([nrt\\])/g, (_, ch: string) => (ch === 'n' ? '\n' : ch === 'r' ? '\r' : ch === 't' ? '\t' : '\\'));
}

const isLow = (code: number) => code >= 0xdc00 && code < 0xe000;
const isHigh = (code: number) => code >= 0xd800 && code < 0xdc00;

/** The component's `toCharEnd`: a position moved past the low half of a surrogate pair it falls in. */
function toCharEnd(doc: Text, pos: number): number {
  if (pos >= doc.length) return pos;
  const line = doc.lineAt(pos);
  while (pos < line.to && isLow(line.text.charCodeAt(pos - line.from))) pos++;
  return pos;
}

// ---------------------------------------------------------------------------------------------------
// Whole words, as the component tests them.

const charBefore = (str: string, index: number) => str.slice(findClusterBreak(str, index, false), index);
const charAfter = (str: string, index: number) => str.slice(index, findClusterBreak(str, index));

type Categorizer = (char: string) => CharCategory;

/** The component's test of a plain match as a whole word, given the text buffer it would hold. */
function plainWordTest(doc: Text, categorizer: Categorizer, from: number, to: number, buf: string, bufPos: number): boolean {
  if (bufPos >= from || bufPos + buf.length <= to) {
    bufPos = Math.max(0, from - 2);
    buf = doc.sliceString(bufPos, Math.min(doc.length, to + 2));
  }
  return (
    (categorizer(charBefore(buf, from - bufPos)) != CharCategory.Word ||
      categorizer(charAfter(buf, from - bufPos)) != CharCategory.Word) &&
    (categorizer(charAfter(buf, to - bufPos)) != CharCategory.Word ||
      categorizer(charBefore(buf, to - bufPos)) != CharCategory.Word)
  );
}

/** The component's test of a regular expression's match as a whole word. */
function regexpWordTest(categorizer: Categorizer, match: RegExpExecArray): boolean {
  return (
    !match[0].length ||
    ((categorizer(charBefore(match.input, match.index)) != CharCategory.Word ||
      categorizer(charAfter(match.input, match.index)) != CharCategory.Word) &&
      (categorizer(charAfter(match.input, match.index + match[0].length)) != CharCategory.Word ||
        categorizer(charBefore(match.input, match.index + match[0].length)) != CharCategory.Word))
  );
}

// ---------------------------------------------------------------------------------------------------
// Plain queries.

const kept = new Map<number, string>();
const folded = new Map<number, string>();

/** One code point as the component normalizes it: NFKD, then lower case when the case is ignored. */
function normalized(code: number, fold: boolean): string {
  if (code < 0x80) return fold && code >= 65 && code <= 90 ? String.fromCharCode(code + 32) : String.fromCharCode(code);
  const cache = fold ? folded : kept;
  let norm = cache.get(code);
  if (norm === undefined) {
    norm = String.fromCodePoint(code).normalize('NFKD');
    if (fold) norm = norm.toLowerCase();
    cache.set(code, norm);
  }
  return norm;
}

/** A whole query as the component normalizes it (the query is normalized at once, not by code point). */
export const normalizedQuery = (text: string, fold: boolean) =>
  fold ? text.normalize('NFKD').toLowerCase() : text.normalize('NFKD');

// Characters other than ASCII that normalize to an ASCII character standing alone (followed by another
// ASCII character or ending the normalization): a fullwidth letter, a ligature, a superscript, a no-break
// space. Only they, and ASCII, can give the anchor of a query; "é" gives "e" followed by a combining
// accent, which no anchor holds. Each is kept with the ASCII characters it can give.
let exoticTable: {
  pattern: RegExp;
  gives: Map<number, number[]>;
  /** A character class for expressions without the `u` flag: the exotic characters of the first plane and every high surrogate, much faster to look for. */
  quick: string;
} | null = null;

/** Builds the table of exotic characters, yielding between blocks of code points. */
function* buildExotics(): Generator<Reached, void> {
  const gives = new Map<number, number[]>();
  const ranges: [number, number][] = [];
  for (let block = 0x80; block <= 0x10ffff; block += 0x8000) {
    for (let code = block; code < block + 0x8000 && code <= 0x10ffff; code++) {
      if (code === 0xd800) code = 0xe000;
      const char = String.fromCodePoint(code);
      const nfkd = char.normalize('NFKD');
      if (nfkd === char && nfkd.toLowerCase() === char) continue;
      const found: number[] = [];
      for (const norm of [nfkd, nfkd.toLowerCase()]) {
        for (let i = 0; i < norm.length; i++) {
          const unit = norm.charCodeAt(i);
          if (unit < 0x80 && (i === norm.length - 1 || norm.charCodeAt(i + 1) < 0x80) && !found.includes(unit)) found.push(unit);
        }
      }
      if (!found.length) continue;
      gives.set(code, found);
      const last = ranges[ranges.length - 1];
      if (last && last[1] === code - 1) last[1] = code;
      else ranges.push([code, code]);
    }
    if (exoticTable) return;
    yield { reached: block / 0x110000 };
  }
  const hex = (code: number) => `\\u{${code.toString(16)}}`;
  const pattern = new RegExp(`[${ranges.map(([a, b]) => (a === b ? hex(a) : `${hex(a)}-${hex(b)}`)).join('')}]`, 'gu');
  const unit = (code: number) => `\\u${code.toString(16).padStart(4, '0')}`;
  const quick =
    ranges
      .filter(([a]) => a < 0xd800)
      .map(([a, b]) => (a === b ? unit(a) : `${unit(a)}-${unit(Math.min(b, 0xd7ff))}`))
      .concat(ranges.filter(([a]) => a >= 0xe000 && a < 0x10000).map(([a, b]) => `${unit(a)}-${unit(Math.min(b, 0xffff))}`))
      .join('') + '\\ud800-\\udbff';
  exoticTable ??= { pattern, gives, quick };
}

/** The work the first plain search would otherwise do on its way, in steps for an idle window. */
export function* searchReady(): Generator<Reached, void> {
  if (!exoticTable) yield* buildExotics();
}

function exotics() {
  if (!exoticTable) drain(buildExotics());
  return exoticTable!;
}

/** The ASCII characters that exotic characters of `text` can give, as a set of 128 bits. */
function exoticMask(text: string, into: Uint32Array): void {
  const { pattern, gives } = exotics();
  pattern.lastIndex = 0;
  for (let m = pattern.exec(text); m; m = pattern.exec(text)) {
    for (const unit of gives.get(m[0].codePointAt(0)!)!) into[unit >> 5] |= 1 << (unit & 31);
  }
}

const meets = (a: Uint32Array, b: Uint32Array) => !!(a[0] & b[0] || a[1] & b[1] || a[2] & b[2] || a[3] & b[3]);

/**
 * The longest run of the normalized query that only ASCII text (or an exotic character) can give:
 * ASCII characters each followed by another ASCII character of the query. A character that ends the query
 * may be the start of a longer normalization ("e" of "é"), and one followed by a combining mark may come
 * from a precomposed letter, so neither belongs to it.
 */
function anchorOf(norm: string): { text: string; before: number; after: number; mask: Uint32Array } | null {
  let best: [number, number] | null = null;
  for (let i = 0; i < norm.length;) {
    if (norm.charCodeAt(i) >= 0x80) {
      i++;
      continue;
    }
    let j = i;
    while (j < norm.length && norm.charCodeAt(j) < 0x80) j++;
    // [i, j) is ASCII; its last character is followed by something other than ASCII, or ends the query.
    if (j - 1 - i > 0 && (!best || j - 1 - i > best[1] - best[0])) best = [i, j - 1];
    i = j;
  }
  if (!best) return null;
  const mask = new Uint32Array(4);
  for (let i = best[0]; i < best[1]; i++) mask[norm.charCodeAt(i) >> 5] |= 1 << (norm.charCodeAt(i) & 31);
  return { text: norm.slice(best[0], best[1]), before: best[0], after: norm.length - best[1], mask };
}

type PlainTest = (from: number, to: number, buf: string, bufPos: number) => boolean;

interface Partial {
  from: number;
  index: number;
  precise: boolean;
}

/**
 * The component's comparison of a normalized query with the code points of one line, from offset `a` to
 * the code points starting before `b`, none read at or past `limit` (the end of the searched range in
 * the line). Answers the first match whose test passes, as the component's cursor does after a fresh
 * start at `a`.
 */
function firstInLine(
  query: string,
  fold: boolean,
  line: string,
  start: number,
  a: number,
  b: number,
  limit: number,
  test: ((from: number, to: number) => boolean) | null,
): Found | null {
  const partials: Partial[] = [];
  const first = query.charCodeAt(0);
  const last = query.length - 1;
  for (let i = a; i < b;) {
    let code = line.charCodeAt(i);
    let size = 1;
    if (isHigh(code) && i + 1 < limit) {
      const low = line.charCodeAt(i + 1);
      if (isLow(low)) {
        code = (code - 0xd800) * 0x400 + (low - 0xdc00) + 0x10000;
        size = 2;
      }
    }
    const at = i;
    i += size;
    const norm = normalized(code, fold);
    const end = start + i;
    for (let u = 0, pos = start + at, posPrecise = true; ; u++) {
      const unit = norm.charCodeAt(u);
      const endPrecise = u === norm.length - 1;
      let match: Found | null = null;
      for (let p = 0; p < partials.length;) {
        const partial = partials[p];
        let keep = false;
        if (query.charCodeAt(partial.index) === unit) {
          if (partial.index === last) match = { from: partial.from, to: end, precise: endPrecise && partial.precise };
          else {
            partial.index++;
            keep = true;
          }
        }
        if (keep) p++;
        else partials.splice(p, 1);
      }
      if (first === unit) {
        if (last === 0) match = { from: pos, to: end, precise: posPrecise && endPrecise };
        else partials.push({ from: pos, index: 1, precise: posPrecise });
      }
      if (match && (!test || test(match.from, match.to))) return match;
      if (endPrecise) break;
      if (posPrecise && u < size && line.charCodeAt(at + u) === unit) pos++;
      else posPrecise = false;
    }
  }
  return null;
}

interface Prepared {
  text: string;
  fold: boolean;
  query: string;
  anchor: ReturnType<typeof anchorOf>;
  find: RegExp | null;
  /** The anchor or an exotic character: a line without either holds no match. */
  sieve: RegExp | null;
}

let prepared: Prepared | null = null;

/** A plain query made ready once for the many ranges a backward search looks in. */
function prepare(text: string, fold: boolean): Prepared {
  if (prepared && prepared.text === text && prepared.fold === fold) return prepared;
  const query = normalizedQuery(text, fold);
  const anchor = anchorOf(query);
  const find = anchor && fold ? new RegExp(anchor.text.replace(/[\\^$.*+?()[\]{}|/-]/g, '\\$&'), 'gi') : null;
  return (prepared = { text, fold, query, anchor, find, sieve: null });
}

/**
 * Every match of a plain query from `from` to `to`, as the component's `SearchCursor` gives them with
 * `next()`: `fold` ignores the case, a categorizer keeps whole words only.
 */
function* plainSteps(
  doc: Text,
  text: string,
  fold: boolean,
  categorizer: Categorizer | null,
  from: number,
  to: number,
): Generator<Step, void> {
  const ready = prepare(text, fold);
  const { query, anchor, find } = ready;
  if (query.includes('\n')) {
    yield* spanningSteps(doc, text, fold, categorizer, from, to);
    return;
  }
  const span = Math.max(1, to - from);
  if (anchor && !exoticTable) for (const _ of buildExotics()) yield { reached: 0 };
  if (anchor && !ready.sieve)
    ready.sieve = new RegExp(`${anchor.text.replace(/[\\^$.*+?()[\]{}|/-]/g, '\\$&')}|[${exotics().quick}]`, fold ? 'i' : '');
  const sieve = ready.sieve;
  let lines: Lines | null = new Lines(doc, from);
  let scan = from;
  let stepAt = from;
  for (; lines; lines = lines.next() ? lines : null) {
    const line = lines.line;
    const start = lines.start;
    if (start > to) break;
    const limit = Math.min(line.length, to - start);
    if (scan < start) scan = start;
    if (start - stepAt >= STEP_CHARS) {
      yield { reached: (start - from) / span };
      stepAt = start;
    }
    // A line without the anchor and without an exotic character holds no match.
    let unsafe = !anchor;
    if (anchor) {
      if (!sieve!.test(line)) continue;
      unsafe = lineHasExotics(line, anchor.mask);
    }
    let test: ((from: number, to: number) => boolean) | null = null;
    if (categorizer) {
      const bufFrom = Math.max(start, from) - start;
      test = (mFrom, mTo) => plainWordTest(doc, categorizer, mFrom, mTo, line.slice(bufFrom, limit), start + bufFrom);
    }
    if (unsafe || !anchor) {
      for (let m = firstInLine(query, fold, line, start, scan - start, limit, limit, test); m;) {
        yield m;
        scan = m.to;
        m = firstInLine(query, fold, line, start, scan - start, limit, limit, test);
      }
      continue;
    }
    const needle = anchor.text;
    let k: number;
    if (find) {
      find.lastIndex = scan - start;
      k = find.exec(line)?.index ?? -1;
    } else k = line.indexOf(needle, scan - start);
    while (k >= 0 && k + needle.length <= limit) {
      let a = Math.max(scan - start, k - 2 * anchor.before);
      if (a > scan - start && isLow(line.charCodeAt(a)) && isHigh(line.charCodeAt(a - 1))) a--;
      const b = Math.min(limit, k + needle.length + 2 * anchor.after);
      const m = firstInLine(query, fold, line, start, a, b, limit, test);
      let after = k + 1;
      if (m) {
        yield m;
        scan = m.to;
        after = scan - start;
      }
      if (find) {
        find.lastIndex = after;
        k = find.exec(line)?.index ?? -1;
      } else k = line.indexOf(needle, after);
    }
  }
}

/** Whether the exotic characters of one line can give a character of the anchor. */
function lineHasExotics(line: string, anchorMask: Uint32Array): boolean {
  const mask = new Uint32Array(4);
  exoticMask(line, mask);
  return meets(mask, anchorMask);
}

/**
 * A plain query holding a line break: the component's own cursor, over ranges of the text one after the
 * other, each overlapping the next by more than a match can be long. Its test of whole words is given
 * the text buffer the cursor over the whole range would hold.
 */
function* spanningSteps(
  doc: Text,
  text: string,
  fold: boolean,
  categorizer: Categorizer | null,
  from: number,
  to: number,
): Generator<Step, void> {
  const overlap = 2 * normalizedQuery(text, fold).length + 2;
  const test = categorizer
    ? (mFrom: number, mTo: number) => {
        const lastChar = doc.sliceString(mTo - 1, mTo);
        if (lastChar === '\n') return plainWordTest(doc, categorizer, mFrom, mTo, '\n', mTo - 1);
        const line = doc.lineAt(mTo - 1);
        const bufFrom = Math.max(line.from, from);
        const bufTo = Math.min(line.to, to);
        return plainWordTest(doc, categorizer, mFrom, mTo, doc.sliceString(bufFrom, bufTo), bufFrom);
      }
    : undefined;
  const normalize = fold ? (x: string) => x.toLowerCase() : undefined;
  const span = Math.max(1, to - from);
  for (let at = from; at < to;) {
    let rangeEnd = Math.min(to, at + STEP_CHARS);
    // A range ends between two code points.
    if (rangeEnd < to && isLow(doc.sliceString(rangeEnd, rangeEnd + 1).charCodeAt(0))) rangeEnd++;
    const cursor = new SearchCursor(doc, text, at, Math.min(to, rangeEnd + overlap), normalize, test);
    let next = rangeEnd;
    while (!cursor.next().done) {
      if (cursor.value.from >= rangeEnd) break;
      yield { ...cursor.value };
      next = Math.max(rangeEnd, cursor.value.to);
    }
    if (rangeEnd >= to) return;
    at = next;
    yield { reached: (at - from) / span };
  }
}

// ---------------------------------------------------------------------------------------------------
// Regular expressions.

const baseFlags = 'gm' + (/x/.unicode == null ? '' : 'u');

/** Whether the component looks for this expression in a window of text rather than line by line. */
export const spansLines = (source: string) => /\\[sWDnr]|\n|\r|\[\^/.test(source);

type RegexpTest = (from: number, to: number, match: RegExpExecArray) => boolean;

/**
 * The component's line-by-line cursor over the stored lines. `until`: stop, answering false, once the
 * line to look at next starts past it without a match on the way.
 */
function* lineRegexpSteps(
  doc: Text,
  re: RegExp,
  test: RegexpTest | null,
  from: number,
  to: number,
  until = Infinity,
): Generator<Step, boolean> {
  const span = Math.max(1, to - from);
  const lines = new Lines(doc, from);
  let lineStart = lines.start;
  let full = lines.line;
  let line = lineStart + full.length > to ? full.slice(0, to - lineStart) : full;
  let stepAt = lineStart;
  let valueTo = -1;
  // The component's toCharEnd, from the line it is on where it can.
  const charEnd = (pos: number): number => {
    if (pos >= doc.length) return pos;
    if (pos >= lineStart && pos < lineStart + full.length) {
      while (pos < lineStart + full.length && isLow(full.charCodeAt(pos - lineStart))) pos++;
      return pos;
    }
    if (pos === lineStart + full.length + 1) return isLow(lines.nextLineFirst(doc)) ? toCharEnd(doc, pos) : pos;
    return toCharEnd(doc, pos);
  };
  let matchPos = charEnd(from);
  const nextLine = (): void => {
    lineStart += line.length + 1;
    if (lineStart > to) {
      line = '';
      return;
    }
    lines.next();
    full = lines.line;
    line = lineStart + full.length > to ? full.slice(0, to - lineStart) : full;
  };
  for (let off = matchPos - lineStart; ;) {
    re.lastIndex = off;
    const match = matchPos <= to ? re.exec(line) : null;
    if (match) {
      const mFrom = lineStart + match.index;
      const mTo = mFrom + match[0].length;
      matchPos = charEnd(mTo + (mFrom == mTo ? 1 : 0));
      if (mFrom == lineStart + line.length) nextLine();
      if ((mFrom < mTo || mFrom > valueTo) && (!test || test(mFrom, mTo, match))) {
        valueTo = mTo;
        yield { from: mFrom, to: mTo, precise: true, match };
        if (lineStart - stepAt >= STEP_CHARS) {
          yield { reached: (lineStart - from) / span };
          stepAt = lineStart;
        }
      }
      off = matchPos - lineStart;
    } else if (lineStart + line.length < to) {
      nextLine();
      off = 0;
      if (lineStart > until) return false;
      if (lineStart - stepAt >= STEP_CHARS) {
        yield { reached: (lineStart - from) / span };
        stepAt = lineStart;
      }
    } else return true;
  }
}

/**
 * The component's multi-line cursor: the expression over a window of text from the search's start that
 * doubles until it holds a match not within ten characters of its end. Past `WINDOW_CAP` characters the
 * window no longer grows but moves on, from a line start `WINDOW_OVERLAP` before its end, so that a
 * search through a gibibyte never holds it as one string; a match then differs from the component's only
 * if it is longer than the overlap or looks behind past a window's start.
 */
function* windowRegexpSteps(doc: Text, re: RegExp, test: RegexpTest | null, from: number, to: number): Generator<Step, void> {
  const span = Math.max(1, to - from);
  const chunkEnd = (pos: number) => (pos >= to ? to : doc.lineAt(pos).to);
  let matchPos = toCharEnd(doc, from);
  let start = from;
  let flat = doc.sliceString(from, chunkEnd(from + MULTILINE_BASE));
  for (;;) {
    const off = (re.lastIndex = matchPos - start);
    let match = re.exec(flat);
    // Empty matches right after the last match are passed over.
    if (match && !match[0] && match.index == off) {
      re.lastIndex = off + 1;
      match = re.exec(flat);
    }
    if (match) {
      const mFrom = start + match.index;
      const mTo = mFrom + match[0].length;
      // A match that comes close to the end of a window that is not the whole range may grow with it.
      if (start + flat.length >= to || match.index + match[0].length <= flat.length - 10 || flat.length >= WINDOW_CAP) {
        matchPos = toCharEnd(doc, mTo + (mFrom == mTo ? 1 : 0));
        if (test && !test(mFrom, mTo, match)) continue;
        yield { from: mFrom, to: mTo, precise: true, match };
        continue;
      }
    }
    if (start + flat.length == to) return;
    if (flat.length < WINDOW_CAP) {
      // The first window may reach past the range's end, to the end of its line; growing then cuts it
      // back to the range, as the component's does.
      const end = chunkEnd(start + flat.length * 2);
      flat = end > start + flat.length ? flat + doc.sliceString(start + flat.length, end) : flat.slice(0, end - start);
    } else if (start + flat.length > to) {
      flat = flat.slice(0, to - start);
    } else {
      let next = doc.lineAt(Math.max(matchPos, start + flat.length - WINDOW_OVERLAP)).from;
      if (next <= start) next = Math.max(matchPos, start + flat.length - WINDOW_OVERLAP);
      matchPos = Math.max(matchPos, next);
      start = next;
      flat = doc.sliceString(start, chunkEnd(start + WINDOW_CAP));
    }
    yield { reached: (start + flat.length - from) / span };
  }
}

function regexpSteps(state: EditorState, query: Spec, from: number, to: number, until?: number): Generator<Step, boolean | void> {
  const re = new RegExp(query.search, baseFlags + (query.caseSensitive ? '' : 'i'));
  const categorizer = query.wholeWord ? state.charCategorizer(state.selection.main.head) : null;
  const test: RegexpTest | null = categorizer ? (_f, _t, match) => regexpWordTest(categorizer, match) : null;
  return spansLines(query.search)
    ? windowRegexpSteps(state.doc, re, test, from, to)
    : lineRegexpSteps(state.doc, re, test, from, to, until);
}

// ---------------------------------------------------------------------------------------------------
// What the search commands ask.

/** The matches of `query.getCursor(state, from, to)`, iterated with `next()`, between steps. */
export function* cursorSteps(state: EditorState, query: SearchQuery, from = 0, to = state.doc.length): Generator<Step, void> {
  if (query.regexp) {
    yield* regexpSteps(state, query, from, to);
    return;
  }
  const categorizer = query.wholeWord ? state.charCategorizer(state.selection.main.head) : null;
  yield* plainSteps(state.doc, unquoted(query), !query.caseSensitive, categorizer, from, to);
}

/** `new SearchCursor(doc, text, from, to)` iterated with `next()`: the plain search of the selected text. */
export function* textSteps(doc: Text, text: string, from = 0, to = doc.length): Generator<Step, void> {
  yield* plainSteps(doc, text, false, null, from, to);
}

/** The first match of some steps, the steps before it passed on with their share scaled into [lo, hi]. */
function* firstOf(steps: Generator<Step, unknown>, lo = 0, hi = 1): Generator<Reached, Found | null> {
  for (const step of steps) {
    if (isFound(step)) return step;
    yield { reached: lo + (hi - lo) * step.reached };
  }
  return null;
}

/** What the component's query answers to "the next match after the selection", wrapping at the end. */
export function* nextMatch(
  state: EditorState,
  query: SearchQuery,
  curFrom: number,
  curTo: number,
): Generator<Reached, Found | null> {
  const length = state.doc.length;
  const share = (length - curTo) / Math.max(1, length);
  if (query.regexp) {
    return (
      (yield* firstOf(cursorSteps(state, query, curTo, length), 0, share)) ??
      (yield* firstOf(cursorSteps(state, query, 0, curFrom), share, 1))
    );
  }
  let found = yield* firstOf(cursorSteps(state, query, curTo, length), 0, share);
  if (!found) {
    const end = Math.min(length, curFrom + unquoted(query).length);
    found = yield* firstOf(cursorSteps(state, query, 0, end), share, 1);
  }
  return !found || (found.from == curFrom && found.to == curTo) ? null : found;
}

/** What the component's query answers to "the previous match before the selection", wrapping at the start. */
export function* prevMatch(
  state: EditorState,
  query: SearchQuery,
  curFrom: number,
  curTo: number,
): Generator<Reached, Found | null> {
  const length = state.doc.length;
  const share = curFrom / Math.max(1, length);
  if (query.regexp) {
    return (
      (yield* regexpPrevInRange(state, query, 0, curFrom, 0, share)) ??
      (yield* regexpPrevInRange(state, query, curTo, length, share, 1))
    );
  }
  const size = unquoted(query).length;
  const found =
    (yield* plainPrevInRange(state, query, 0, curFrom, 0, share)) ??
    (yield* plainPrevInRange(state, query, Math.max(0, curTo - size), length, share, 1));
  return found && (found.from != curFrom || found.to != curTo) ? found : null;
}

/**
 * The component's backward search of a plain query: chunks of text from the end, the last match of the
 * first chunk that holds one, matches overlapping. Which chunk holds one is found here; the component's
 * own cursor gives the last match in it.
 */
function* plainPrevInRange(
  state: EditorState,
  query: SearchQuery,
  from: number,
  to: number,
  lo: number,
  hi: number,
): Generator<Reached, Found | null> {
  const size = unquoted(query).length;
  const span = Math.max(1, to - from);
  for (let pos = to; ;) {
    const start = Math.max(from, pos - PREV_CHUNK - size);
    const any = yield* firstOf(
      cursorSteps(state, query, start, pos),
      lo + (hi - lo) * ((to - pos) / span),
      lo + (hi - lo) * ((to - start) / span),
    );
    if (any) {
      const cursor = query.getCursor(state, start, pos) as unknown as SearchCursor;
      let range: Found | null = null;
      while (!cursor.nextOverlapping().done) range = { ...cursor.value };
      if (range) return range;
    }
    if (start == from) return null;
    pos -= PREV_CHUNK;
    if ((to - pos) % (PREV_CHUNK * 64) === 0) yield { reached: lo + (hi - lo) * ((to - pos) / span) };
  }
}

/**
 * The component's backward search of a regular expression: windows that grow from the end by a chunk at
 * a time until the last match in one starts more than ten characters past its start. A line-by-line
 * cursor that meets, from a start further back, the first match the previous window's cursor met goes on
 * exactly as that one did: such windows are answered from the previous one without a new pass.
 */
function* regexpPrevInRange(
  state: EditorState,
  query: SearchQuery,
  from: number,
  to: number,
  lo: number,
  hi: number,
): Generator<Reached, Found | null> {
  const span = Math.max(1, to - from);
  const scaled = (start: number) => lo + (hi - lo) * ((to - start) / span);
  const lineWise = !spansLines(query.search);
  let previous: { start: number; first: Found | null; last: Found | null } | null = null;
  // The multi-line cursor's answer depends on where its window starts: windows then grow a chunk at a
  // time as the component's do, and past 64 chunks twice as fast, so that a match far back is found in
  // time.
  for (let size = 1; ; size = lineWise || size < 64 ? size + 1 : size * 2) {
    const start = Math.max(from, to - size * PREV_CHUNK);
    let last: Found | null = null;
    let first: Found | null = null;
    if (lineWise && previous) {
      const until = state.doc.lineAt(previous.start).to;
      const steps = regexpSteps(state, query, start, to, until) as Generator<Step, boolean>;
      for (let next = steps.next(); !next.done; next = steps.next()) {
        if (isFound(next.value)) {
          first = next.value;
          break;
        }
      }
      if (!first || first.from >= previous.start) {
        // Nothing before the previous window's start: the same matches as that window.
        first = previous.first;
        last = previous.last;
      } else {
        last = first;
        for (const step of steps) {
          if (isFound(step)) last = step;
          else yield { reached: scaled(start) };
        }
      }
    } else {
      const steps = regexpSteps(state, query, start, to) as Generator<Step, void>;
      for (const step of steps) {
        if (isFound(step)) {
          first ??= step;
          last = step;
        } else yield { reached: scaled(start) };
      }
    }
    if (last && (start == from || last.from > start + 10)) return last;
    if (start == from) return null;
    previous = { start, first, last };
    if (size % 64 === 0) yield { reached: scaled(start) };
  }
}

/** Every match, as the component's "tout" collects them; null past `limit`. */
export function* matchAll(state: EditorState, query: SearchQuery, limit: number): Generator<Reached, Found[] | null> {
  const ranges: Found[] = [];
  for (const step of cursorSteps(state, query, 0, state.doc.length)) {
    if (!isFound(step)) {
      yield step;
      continue;
    }
    if (ranges.length >= limit) return null;
    ranges.push(step);
  }
  return ranges;
}

/** Runs steps to their end at once and answers what they answer. */
export function drain<T>(steps: Generator<unknown, T>): T {
  for (;;) {
    const next = steps.next();
    if (next.done) return next.value;
  }
}
