import { describe, expect, it } from 'vitest';
import { EditorSelection, EditorState } from '@codemirror/state';
import { position, selectionSummary } from './status';

/** A state from a text where "|" marks cursors and "<…>" selections. */
function state(marked: string): EditorState {
  const ranges: { anchor: number; head: number }[] = [];
  let text = '';
  let start = -1;
  for (const ch of marked) {
    if (ch === '|') ranges.push({ anchor: text.length, head: text.length });
    else if (ch === '<') start = text.length;
    else if (ch === '>') ranges.push({ anchor: start, head: text.length });
    else text += ch;
  }
  return EditorState.create({
    doc: text,
    selection: EditorSelection.create(ranges.map((r) => EditorSelection.range(r.anchor, r.head))),
    extensions: EditorState.allowMultipleSelections.of(true),
  });
}

describe('status bar texts', () => {
  it.each([
    ['a\n\t\t|x', 4, 'Ligne 2, colonne 9'],
    ['a\n\t\t|x', 8, 'Ligne 2, colonne 17'],
    ['ab\tc|', 4, 'Ligne 1, colonne 6'],
    ['été|', 0, 'Ligne 1, colonne 4'],
    ['x😀😀|', 4, 'Ligne 1, colonne 4'],
    ['😀\t😀|é', 4, 'Ligne 1, colonne 6'],
  ])('position in %j with tab width %i', (text, width, expected) => expect(position(state(text), width)).toBe(expected));

  it('position without a document', () => expect(position(null, 4)).toBe('Ligne 1, colonne 1'));

  it.each([
    ['a|b', ''],
    ['<a>b', '1 caractère'],
    [`<${'x'.repeat(1229)}\nab\nc>d`, '1\u00a0234 caractères (3 lignes)'],
    ['|a|b', '2 curseurs'],
    ['<a>b<c>\n<d\ne>', '3 sélections, 5 caractères (4 lignes)'],
  ])('selection %#', (text, expected) => expect(selectionSummary(state(text))).toBe(expected));
});
