// The text transformations of the "Transformer" submenu: each one editing step on every selection range.
import { EditorSelection, Text, type EditorState, type SelectionRange, type StateCommand } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { LineCollector } from '../../doc';
import { WRAP_FORCED, wideKnown } from '../../window';

/** "word": an empty range stands for the word at the cursor. "lines": whole lines, the whole text when empty. */
export type Scope = 'word' | 'lines';

const collator = new Intl.Collator('fr-CA', { numeric: true, sensitivity: 'base' });

export const upper = (text: string) => text.toLocaleUpperCase('fr-CA');
export const lower = (text: string) => text.toLocaleLowerCase('fr-CA');

/** Array sort is stable: lines that compare equal keep their order. */
export const sortAsc = (text: string) => text.split('\n').sort(collator.compare).join('\n');

/** The ascending result reversed, so that equal lines end up reversed too. */
export const sortDesc = (text: string) => text.split('\n').sort(collator.compare).reverse().join('\n');

/** The sorts, by the lines they order: a large text is sorted without ever being one string. */
export const lineSorts = new Map<(text: string) => string, (lines: string[], pause: Pause) => Promise<string[]>>([
  [sortAsc, (lines, pause) => mergeSort(lines, pause)],
  [sortDesc, async (lines, pause) => (await mergeSort(lines, pause)).reverse()],
]);

export const trimTrailing = (text: string) => text.replace(/[ \t]+$/gm, '');

export const tabsToSpaces = (width: number) => (text: string) =>
  text.replace(/^\t+/gm, (tabs) => ' '.repeat(tabs.length * width));

export const spacesToTabs = (width: number) => (text: string) =>
  text.replace(/^ +/gm, (spaces) => '\t'.repeat(Math.floor(spaces.length / width)) + ' '.repeat(spaces.length % width));

/** The span a range stands for in a scope, or null when it stands for nothing. */
function span(state: EditorState, range: SelectionRange, scope: Scope): { from: number; to: number } | null {
  if (scope === 'word') {
    if (!range.empty) return range;
    const word = state.wordAt(range.head);
    return word && { from: word.from, to: word.to };
  }
  const { from, to } = range.empty ? { from: 0, to: state.doc.length } : range;
  return { from: state.doc.lineAt(from).from, to: state.doc.lineAt(to).to };
}

/**
 * A transformation as an editor command: every range's span is replaced by its transformation in one
 * step; spans that overlap or touch are transformed once, together. An empty range becomes a cursor at
 * its former place (or at the end of the new text, when that comes first), any other range selects the
 * whole new text.
 */
export function transformCommand(scope: Scope, transform: (text: string) => string): StateCommand {
  return ({ state, dispatch }) => {
    const ranges = state.selection.ranges
      .map((range) => ({ range, span: span(state, range, scope) }))
      .sort((a, b) => (a.span?.from ?? a.range.from) - (b.span?.from ?? b.range.from));
    const groups: { from: number; to: number; members: SelectionRange[] }[] = [];
    const untouched: SelectionRange[] = [];
    for (const { range, span } of ranges) {
      if (!span) {
        untouched.push(range);
        continue;
      }
      const last = groups[groups.length - 1];
      if (last && span.from <= last.to) {
        last.to = Math.max(last.to, span.to);
        last.members.push(range);
      } else groups.push({ ...span, members: [range] });
    }
    if (groups.length === 0) return false;

    const changes = groups.map((g) => ({ from: g.from, to: g.to, insert: transform(state.sliceDoc(g.from, g.to)) }));
    const changeSet = state.changes(changes);
    const moved = new Map<SelectionRange, SelectionRange>(untouched.map((r) => [r, r.map(changeSet)]));
    let shift = 0;
    groups.forEach((g, i) => {
      const start = g.from + shift;
      const length = changes[i].insert.length;
      for (const r of g.members)
        moved.set(
          r,
          r.empty
            ? EditorSelection.cursor(start + Math.min(r.head - g.from, length))
            : EditorSelection.range(start, start + length),
        );
      shift += length - (g.to - g.from);
    });
    // The new ranges may overlap: they are merged, and the main one is found again by its place.
    const merged = EditorSelection.create([...moved.values()]);
    const main = moved.get(state.selection.main)!;
    const mainIndex = Math.max(
      0,
      merged.ranges.findIndex((r) => r.from <= main.from && r.to >= main.to),
    );
    dispatch(
      state.update({
        changes: changeSet,
        selection: EditorSelection.create(merged.ranges, mainIndex),
        scrollIntoView: true,
        userEvent: 'input',
      }),
    );
    return true;
  };
}

/** Gives the window a turn; told how far the work has come, from 0 to 1. */
export type Pause = (done: number) => Promise<void>;

// Above this many characters a transformation works a block of lines at a time, between turns of the window.
export const LARGE_SPAN = 4 * 1024 * 1024;
const BLOCK = 1 << 20;

/** A stable sort of many lines in runs, merged pass by pass, pausing between steps. */
async function mergeSort(lines: string[], pause: Pause): Promise<string[]> {
  const RUN = 1 << 15;
  const passes = Math.max(1, Math.ceil(Math.log2(lines.length / RUN)) + 1);
  let runs: string[][] = [];
  for (let i = 0; i < lines.length; i += RUN) {
    runs.push(lines.slice(i, i + RUN).sort(collator.compare));
    await pause(i / lines.length / passes);
  }
  for (let pass = 1; runs.length > 1; pass++) {
    const next: string[][] = [];
    for (let r = 0; r < runs.length; r += 2) {
      const a = runs[r];
      const b = runs[r + 1];
      if (!b) {
        next.push(a);
        continue;
      }
      const merged = new Array<string>(a.length + b.length);
      let i = 0;
      let j = 0;
      let k = 0;
      // Equal lines are taken from the left run first: the sort stays stable.
      while (i < a.length && j < b.length) merged[k++] = collator.compare(b[j], a[i]) < 0 ? b[j++] : a[i++];
      while (i < a.length) merged[k++] = a[i++];
      while (j < b.length) merged[k++] = b[j++];
      next.push(merged);
      await pause((pass + r / runs.length) / passes);
    }
    runs = next;
  }
  return runs[0] ?? [];
}

/**
 * The transformation of one large span of a document, built as a new text without ever holding the span
 * as one string: blocks of whole lines for the transformations that work line by line, all lines at once
 * for the sorts. With the length of its longest line.
 */
export async function transformSpan(
  doc: Text,
  from: number,
  to: number,
  transform: (text: string) => string,
  pause: Pause,
): Promise<{ text: Text; longest: number }> {
  const first = doc.lineAt(from);
  const last = doc.lineAt(to);
  const sort = lineSorts.get(transform);
  const out = new LineCollector();
  if (sort && from === first.from && to === last.to) {
    const lines: string[] = [];
    let longest = 0;
    for (const line of doc.iterLines(first.number, last.number + 1)) {
      lines.push(line);
      longest = Math.max(longest, line.length);
      if (lines.length % 100_000 === 0) await pause(0);
    }
    const sorted = await sort(lines, pause);
    return { text: Text.of(sorted.length ? sorted : ['']), longest };
  }
  for (let at = from; at < to || at === from;) {
    const end = Math.min(to, doc.lineAt(Math.min(to, at + BLOCK)).to);
    out.add(transform(doc.sliceString(at, end)));
    if (end >= to) break;
    out.add('\n');
    at = end + 1;
    await pause((at - from) / (to - from));
  }
  const longest = out.longest;
  return { text: out.finish(), longest };
}

/** The one span of more than `LARGE_SPAN` characters the selection stands for, or null. */
export function largeSpan(state: EditorState, scope: Scope): { from: number; to: number; range: SelectionRange } | null {
  if (state.selection.ranges.length !== 1) return null;
  const range = state.selection.main;
  const found = span(state, range, scope);
  return found && found.to - found.from > LARGE_SPAN ? { ...found, range } : null;
}

/**
 * `transformCommand` for one large span, between turns of the window; the selection ends as that
 * command leaves it. False, with nothing changed, when the document changed meanwhile.
 */
export async function transformLargeSpan(
  view: EditorView,
  scope: Scope,
  transform: (text: string) => string,
  pause: Pause,
): Promise<boolean> {
  const state = view.state;
  const found = largeSpan(state, scope);
  if (!found) return false;
  const { from, to, range } = found;
  const { text: insert, longest } = await transformSpan(state.doc, from, to, transform, pause);
  if (view.state.doc !== state.doc) return false;
  // Whole lines in, whole lines out: the new lines' longest tells whether the document is too wide.
  const whole = from === state.doc.lineAt(from).from && to === state.doc.lineAt(to).to;
  const selection = range.empty
    ? EditorSelection.cursor(from + Math.min(range.head - from, insert.length))
    : EditorSelection.range(from, from + insert.length);
  const effects = whole ? wideKnown.of(longest > WRAP_FORCED) : [];
  view.dispatch({ changes: { from, to, insert }, selection, effects, scrollIntoView: true, userEvent: 'input' });
  return true;
}
