// The text transformations of the "Transformer" submenu: each one editing step on every selection range.
import { EditorSelection, type EditorState, type SelectionRange, type StateCommand } from '@codemirror/state';

/** "word": an empty range stands for the word at the cursor. "lines": whole lines, the whole text when empty. */
export type Scope = 'word' | 'lines';

const collator = new Intl.Collator('fr-CA', { numeric: true, sensitivity: 'base' });

export const upper = (text: string) => text.toLocaleUpperCase('fr-CA');
export const lower = (text: string) => text.toLocaleLowerCase('fr-CA');

/** Array sort is stable: lines that compare equal keep their order. */
export const sortAsc = (text: string) => text.split('\n').sort(collator.compare).join('\n');

/** The ascending result reversed, so that equal lines end up reversed too. */
export const sortDesc = (text: string) => text.split('\n').sort(collator.compare).reverse().join('\n');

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
