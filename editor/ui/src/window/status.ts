// The texts of the status bar that come from the editor's state: where the cursor is, what is selected.
import type { EditorState } from '@codemirror/state';

/** The cursor's line and visual column: tabs advance to the next multiple of the tab size. */
export function position(state: EditorState | null, tabWidth: number): string {
  if (!state) return 'Ligne 1, colonne 1';
  const head = state.selection.main.head;
  const line = state.doc.lineAt(head);
  return `Ligne ${line.number}, colonne ${column(line.text, head - line.from, tabWidth || 4) + 1}`;
}

/**
 * The visual column before `end` in a line, in characters (a surrogate pair is one). A line can be
 * millions of characters long: it is walked a tab at a time, and the units between tabs are counted
 * without building strings.
 */
export function column(text: string, end: number, size: number): number {
  let column = 0;
  let start = 0;
  for (;;) {
    const tab = text.indexOf('\t', start);
    const stop = tab < 0 || tab >= end ? end : tab;
    column += stop - start - pairs(text, start, stop);
    if (stop === end) return column;
    column = (Math.floor(column / size) + 1) * size;
    start = tab + 1;
  }
}

function pairs(text: string, from: number, to: number): number {
  let n = 0;
  for (let i = from; i < to - 1; i++) {
    const c = text.charCodeAt(i);
    if (c >= 0xd800 && c <= 0xdbff) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) {
        n++;
        i++;
      }
    }
  }
  return n;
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
