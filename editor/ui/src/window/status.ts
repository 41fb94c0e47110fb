// The texts of the status bar that come from the editor's state: where the cursor is, what is selected.
import type { EditorState } from '@codemirror/state';

/** The cursor's line and visual column: tabs advance to the next multiple of the tab size. */
export function position(state: EditorState | null, tabWidth: number): string {
  if (!state) return 'Ligne 1, colonne 1';
  const head = state.selection.main.head;
  const line = state.doc.lineAt(head);
  const size = tabWidth || 4;
  let column = 0;
  for (const ch of line.text.slice(0, head - line.from))
    column = ch === '\t' ? (Math.floor(column / size) + 1) * size : column + 1;
  return `Ligne ${line.number}, colonne ${column + 1}`;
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
