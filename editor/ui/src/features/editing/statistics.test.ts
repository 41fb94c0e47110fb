import { describe, expect, it } from 'vitest';
import { EditorSelection, EditorState } from '@codemirror/state';
import type { Doc } from '../../doc';
import { statisticsRows } from './information';
import { formatSize, Tally } from './statistics';

function tally(...pieces: string[]) {
  const t = new Tally();
  for (const p of pieces) t.add(p);
  return { words: t.words, codePoints: t.codePoints, nonBlank: t.nonBlank };
}

describe('statistics', () => {
  it.each([
    ["L'été 2024, c'est-à-dire", 3, 24, 22],
    ['', 0, 0, 0],
    ['e\u0301te\u0301', 1, 5, 5],
    ['\u{10428}\u{1F600} x', 2, 4, 3],
    ['Привет мир 你好 مرحبا', 4, 19, 16],
    ['a_b-c’d --x - ¡', 2, 15, 12],
    ['nbsp\u00a0fine\ttab\nligne', 4, 19, 16],
  ])('%j: %i words, %i code points, %i not blank', (text, words, codePoints, nonBlank) =>
    expect(tally(text)).toEqual({ words, codePoints, nonBlank }),
  );

  it('goes on with a word across pieces', () => expect(tally("c'est-", 'à-dire mot').words).toBe(2));

  it.each([
    [0, '0 octets'],
    [512, '512 octets'],
    [1023, '1023 octets'],
    [1024, '1 Ko'],
    [1536, '1,5 Ko'],
    [1024 * 1024 * 2.25, '2,3 Mo'],
    [3 * 1024 ** 3, '3 Go'],
  ])('%i bytes read %s', (bytes, shown) => expect(formatSize(bytes)).toBe(shown));

  const doc = (text: string, selection: EditorSelection, fields: Partial<Doc>) =>
    ({
      view: { state: EditorState.create({ doc: text, selection }) },
      encoding: 'UTF-8',
      bom: false,
      eol: 'lf',
      stat: null,
      ...fields,
    }) as unknown as Doc;

  it('rows: selection only when something is selected, size only for a file on disk', async () => {
    expect(await statisticsRows(doc('', EditorSelection.single(0), {}))).toEqual([
      ['Lignes', '1'],
      ['Mots', '0'],
      ['Caractères', '0'],
      ['Caractères hors espaces', '0'],
      ['Encodage', 'UTF-8, LF'],
    ]);
    const rows = await statisticsRows(
      doc('un deux\ntrois\n', EditorSelection.single(0, 1), {
        encoding: 'windows-1252',
        eol: 'crlf',
        stat: { exists: true, mtime: 0, size: 1536 },
      }),
    );
    expect(rows).toEqual([
      ['Lignes', '3'],
      ['Mots', '3'],
      ['Caractères', '14'],
      ['Caractères hors espaces', '11'],
      ['Sélection', '1 caractères'],
      ['Taille sur le disque', '1,5 Ko'],
      ['Encodage', 'Windows-1252, CRLF'],
    ]);
  });
});
