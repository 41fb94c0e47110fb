import { describe, expect, it } from 'vitest';
import type { Doc } from '../doc';
import { defaultPrefs } from '../prefs';
import { HIGHLIGHT_LIMIT, newRecord, windowTitle } from './documents';

const env = (docs: Partial<Doc>[] = [], prefs = {}) => ({
  prefs: { ...defaultPrefs, ...prefs },
  platform: 'linux',
  docs: docs as Doc[],
  id: 7,
});

describe('a new document record', () => {
  it('numbers untitled documents with the smallest free number; a file has none', () => {
    expect(newRecord('', {}, env([{ untitled: 1 }, { untitled: 3 }, { untitled: 0 }])).untitled).toBe(2);
    expect(newRecord('', { path: '/a/b.txt' }, env([{ untitled: 1 }])).untitled).toBe(0);
  });

  it('detects the language and the indentation, unless the text is too large or detection is off', () => {
    const python = 'def f():\n\tif x:\n\t\treturn 1\n\treturn 2\n';
    const r = newRecord(python, { path: '/p/m.py' }, env());
    expect([r.lang, r.indent]).toEqual(['python', { tabs: true, width: 4 }]);
    expect(newRecord(python, { path: '/p/m.py' }, env([], { detectIndent: false, indentWidth: 2 })).indent).toEqual({
      tabs: false,
      width: 2,
    });
    const big = newRecord('x'.repeat(HIGHLIGHT_LIMIT + 1), { path: '/p/m.py' }, env());
    expect(big.lang).toBe('plain');
    expect(big.banner?.text).toBe('Fichier volumineux : coloration syntaxique désactivée.');
  });

  it('starts unmodified, with the save settings it was read with', () => {
    const r = newRecord('a', { encoding: 'windows-1252', eol: 'crlf' }, env());
    expect([r.modified, r.encoding, r.bom, r.eol, r.savedMeta]).toEqual([
      false,
      'windows-1252',
      false,
      'crlf',
      'windows-1252\u00000\u0000crlf',
    ]);
  });
});

describe('the window title', () => {
  const doc = (o: Partial<Doc>) => ({ path: null, untitled: 1, modified: false, missing: false, ...o }) as Doc;
  it.each([
    [null, 'UvakText'],
    [doc({}), 'Sans titre — UvakText'],
    [doc({ untitled: 2, modified: true }), '• Sans titre 2 — UvakText'],
    [doc({ path: '/home/é/notes.md', untitled: 0 }), 'notes.md (/home/é) — UvakText'],
    [doc({ path: '/notes.md', untitled: 0, missing: true }), '• notes.md (/) — UvakText'],
  ])('%#', (d, title) => expect(windowTitle(d)).toBe(title));
});
