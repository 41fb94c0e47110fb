// The texts of the status bar that come from the editor's state: where the cursor is, what is selected.
import { StateField, type EditorState, type Text } from '@codemirror/state';

/** The cursor's line and visual column: tabs advance to the next multiple of the tab size. */
export function position(state: EditorState | null, tabWidth: number): string {
  if (!state) return 'Ligne 1, colonne 1';
  const head = state.selection.main.head;
  const line = state.doc.lineAt(head);
  const size = tabWidth || 4;
  const known = state.field(cursorColumn, false);
  const at =
    known && known.head === head && known.size === size ? known.column : columnBetween(state.doc, line.from, head, 0, size);
  return `Ligne ${line.number}, colonne ${at + 1}`;
}

/**
 * The visual column at `to`, counted from `from` where the column is `column`, in characters (a surrogate
 * pair is one). Lines can be millions of characters long: the text is walked a slice at a time, a tab at
 * a time within a slice, and the units between tabs are counted without building strings.
 */
function columnBetween(doc: Text, from: number, to: number, column: number, size: number): number {
  let high = false;
  for (let at = from; at < to;) {
    const end = Math.min(to, at + SLICE);
    const text = doc.sliceString(at, end);
    let start = 0;
    for (;;) {
      const tab = text.indexOf('\t', start);
      const stop = tab < 0 ? text.length : tab;
      // A pair split between two slices is counted once: its low half follows a high half.
      if (high && stop > start && isLow(text.charCodeAt(start))) column--;
      column += stop - start - pairs(text, start, stop);
      high = stop > start && isHigh(text.charCodeAt(stop - 1));
      if (tab < 0) break;
      column = (Math.floor(column / size) + 1) * size;
      high = false;
      start = tab + 1;
    }
    at = end;
  }
  return column;
}

const SLICE = 1 << 20;
const isHigh = (c: number) => c >= 0xd800 && c <= 0xdbff;
const isLow = (c: number) => c >= 0xdc00 && c <= 0xdfff;

function pairs(text: string, from: number, to: number): number {
  let n = 0;
  for (let i = from; i < to - 1; i++) {
    if (isHigh(text.charCodeAt(i)) && isLow(text.charCodeAt(i + 1))) {
      n++;
      i++;
    }
  }
  return n;
}

interface CursorColumn {
  /** The start of the cursor's line, the cursor, and its column with tabs of `size`. */
  from: number;
  head: number;
  column: number;
  size: number;
}

/**
 * The main cursor's column, carried from one state to the next: typing or moving along a line of a
 * hundred million characters walks only what lies between the old place and the new one, unless an
 * edit changed the line before the old place.
 */
export const cursorColumn = StateField.define<CursorColumn>({
  create: (state) => measure(state, null),
  update(known, tr) {
    if (!tr.docChanged && !tr.selection && known.size === tr.state.tabSize) return known;
    let kept: CursorColumn | null = known;
    if (tr.docChanged) {
      // The line's break and everything up to the old cursor must be untouched; text added at the old
      // cursor lies after it.
      const touched = tr.changes.touchesRange(known.from, known.head - 1);
      kept = touched ? null : { ...known, from: tr.changes.mapPos(known.from, -1), head: tr.changes.mapPos(known.head, -1) };
    }
    return measure(tr.state, kept);
  },
});

function measure(state: EditorState, known: CursorColumn | null): CursorColumn {
  const head = state.selection.main.head;
  const size = state.tabSize;
  const from = state.doc.lineAt(head).from;
  if (known && known.from === from && known.size === size) {
    if (known.head <= head) return { from, head, size, column: columnBetween(state.doc, known.head, head, known.column, size) };
    // Back along the line: without a tab in between, the columns between are the units less the pairs.
    if (known.head - head <= SLICE) {
      const back = state.doc.sliceString(head, known.head);
      if (!back.includes('\t')) return { from, head, size, column: known.column - back.length + pairs(back, 0, back.length) };
    }
  }
  return { from, head, size, column: columnBetween(state.doc, from, head, 0, size) };
}

const count = new Intl.NumberFormat('fr-CA');

/** "3 sélections, 1 234 caractères (5 lignes)", "2 curseurs", or nothing. */
export function selectionSummary(state: EditorState | null): string {
  if (!state) return '';
  const ranges = state.selection.ranges;
  let length = 0;
  let lines = 0;
  for (const r of ranges) {
    length += r.to - r.from;
    lines += state.doc.lineAt(r.to).number - state.doc.lineAt(r.from).number + 1;
  }
  if (length === 0) return ranges.length > 1 ? `${ranges.length} curseurs` : '';
  const several = ranges.length > 1 ? `${ranges.length} sélections, ` : '';
  const chars = `${count.format(length)} caractère${length > 1 ? 's' : ''}`;
  return `${several}${chars}${lines > 1 ? ` (${lines} lignes)` : ''}`;
}
