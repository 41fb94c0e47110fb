import { describe, expect, it } from 'vitest';
import { EditorSelection, EditorState } from '@codemirror/state';
import { cursorColumn, position, selectionSummary } from './status';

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

  it('position with a pair across the slices a long line is walked in', () => {
    const before = 'a'.repeat((1 << 20) - 1);
    expect(position(state(`${before}😀b|`), 4)).toBe(`Ligne 1, colonne ${before.length + 3}`);
  });

  it('the column carried from state to state agrees with a fresh count through edits and moves', () => {
    let random = 7;
    const next = (n: number) => ((random = (random * 48271) % 2147483647), random % n);
    let s = EditorState.create({ doc: 'ab\tc\n😀é', extensions: [cursorColumn, EditorState.tabSize.of(4)] });
    for (let step = 0; step < 2000; step++) {
      const { head } = s.selection.main;
      const line = s.doc.lineAt(head);
      const insert = ['x', '\t', '😀', '\n', 'é'][next(5)];
      const back = head > 0 && s.doc.sliceString(head - 2, head) === '😀' ? 2 : 1;
      const moves = [
        { changes: { from: head, insert }, selection: { anchor: head + insert.length } },
        { changes: { from: line.from, insert } },
        { changes: { from: Math.max(0, line.from - 1), insert } },
        head > 1 ? { changes: { from: head - back, to: head } } : {},
        head > 1 ? { selection: { anchor: head - back } } : {},
        { selection: { anchor: line.from + Math.floor((line.length * next(4)) / 3) } },
      ];
      let move = moves[next(moves.length)];
      // Never inside a surrogate pair, as the editor's own moves.
      const probe = s.update(move).state;
      const at = probe.selection.main.head;
      if (at > 0 && /[\ud800-\udbff]/.test(probe.doc.sliceString(at - 1, at))) move = {};
      s = s.update(move).state;
      const fresh = EditorState.create({ doc: s.doc, selection: s.selection, extensions: EditorState.tabSize.of(4) });
      expect(position(s, 4)).toBe(position(fresh, 4));
    }
  });

  it.each([
    ['a|b', ''],
    ['<a>b', '1 caractère'],
    [`<${'x'.repeat(1229)}\nab\nc>d`, '1\u00a0234 caractères (3 lignes)'],
    ['|a|b', '2 curseurs'],
    ['<a>b<c>\n<d\ne>', '3 sélections, 5 caractères (4 lignes)'],
  ])('selection %#', (text, expected) => expect(selectionSummary(state(text))).toBe(expected));
});
