import { describe, expect, it } from 'vitest';
import type { Doc } from '../../doc';
import { enterChoice, filtered, itemsFor, moveHighlight, type ChooserItem } from './items';

const doc = (o: Partial<Doc> = {}) =>
  ({
    path: '/a.txt',
    lang: 'python',
    encoding: 'windows-1252',
    bom: false,
    eol: 'crlf',
    indent: { tabs: false, width: 2 },
    ...o,
  }) as Doc;
const ids = (items: ChooserItem[]) => items.map((i) => (i.header ? `# ${i.label}` : i.id));
const checked = (items: ChooserItem[]) => items.filter((i) => i.checked).map((i) => i.id);

describe('the choosers', () => {
  it('list the encodings, with the reopen section only for a file', () => {
    const withPath = itemsFor('encoding', doc());
    expect(ids(withPath).slice(0, 3)).toEqual(["# Enregistrer avec l'encodage", 'enc.0', 'enc.1']);
    expect(ids(withPath).slice(-2)).toEqual(['# Autre', 'reopen']);
    expect(checked(withPath)).toEqual(['enc.4']);
    expect(ids(itemsFor('encoding', doc({ path: null })))).not.toContain('reopen');
    const reopen = itemsFor('reopen', doc()).filter((i) => !i.header);
    expect(reopen.length).toBe(23);
    expect(reopen.map((i) => i.id)).not.toContain('reopen.1');
    expect(checked(itemsFor('reopen', doc()))).toEqual([]);
  });

  it('check the document’s line endings, indentation and language', () => {
    expect(checked(itemsFor('eol', doc()))).toEqual(['eol.crlf']);
    expect(ids(itemsFor('indent', doc()))).toEqual([
      'indent.spaces',
      'indent.tabs',
      '# Largeur',
      'indent.w.2',
      'indent.w.3',
      'indent.w.4',
      'indent.w.8',
    ]);
    expect(checked(itemsFor('indent', doc()))).toEqual(['indent.spaces', 'indent.w.2']);
    expect(checked(itemsFor('lang', doc()))).toEqual(['lang.python']);
  });

  it('filter by label in any case, without captions, and choose the single remaining item with Enter', () => {
    const langs = itemsFor('lang', doc());
    const sh = filtered(langs, '  SH ');
    expect(sh.length).toBeGreaterThan(0);
    expect(sh.every((i) => i.label.toLowerCase().includes('sh'))).toBe(true);
    expect(sh.map((i) => i.label)).toContain('Shell (Bash)');
    expect(filtered(itemsFor('indent', doc()), 'a').some((i) => i.header)).toBe(false);
    expect(filtered(langs, 'zzz')).toEqual([]);
    const one = filtered(langs, 'Shell (Bash)');
    expect(enterChoice(one, -1)?.id).toBe(one[0].id);
    expect(enterChoice(sh.length > 1 ? sh : [...sh, ...sh], -1)).toBe(null);
  });

  it('move the highlight among selectable items, wrapping at both ends', () => {
    const items = itemsFor('indent', doc());
    const cases: [number, 1 | -1, number][] = [
      [-1, 1, 0],
      [-1, -1, 6],
      [1, 1, 3],
      [3, -1, 1],
      [6, 1, 0],
      [0, -1, 6],
    ];
    for (const [from, step, to] of cases) expect(moveHighlight(items, from, step)).toBe(to);
    expect(moveHighlight([], -1, 1)).toBe(-1);
  });
});
