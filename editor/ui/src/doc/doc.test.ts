import { describe, expect, it } from 'vitest';
import { Text } from '@codemirror/state';
import {
  computeModified,
  directory,
  sameText,
  displayName,
  joinPath,
  LineCollector,
  nextUntitled,
  saveKey,
  shownPath,
} from './index';

describe('document values', () => {
  it.each([
    [{ path: '/home/u/notes.txt', untitled: 0 }, 'notes.txt'],
    [{ path: 'C:\\Users\\u\\a b.md', untitled: 0 }, 'a b.md'],
    [{ path: '/home/u/dir/', untitled: 0 }, 'dir'],
    [{ path: '//srv//x', untitled: 0 }, 'x'],
    [{ path: null, untitled: 1 }, 'Sans titre'],
    [{ path: null, untitled: 2 }, 'Sans titre 2'],
    [{ path: null, untitled: 13 }, 'Sans titre 13'],
    [{ path: '/home/u/caf\uf7e9.txt', untitled: 0 }, 'caf\\xE9.txt'],
  ])('display name of %j is %s', (d, name) => {
    expect(displayName(d)).toBe(name);
  });

  it.each([
    ['/home/u/été.txt', '/home/u/été.txt'],
    ['/tmp/caf\uf7e9.txt', '/tmp/caf\\xE9.txt'],
    ['\uf780\uf7ff\uf7a0', '\\x80\\xFF\\xA0'],
    // Private-use characters outside the bytes' range are text like any other.
    ['\uf77f\uf800', '\uf77f\uf800'],
  ])('shows the path %j as %j', (path, shown) => {
    expect(shownPath(path)).toBe(shown);
  });

  it.each([
    ['/home/u/a.txt', '/home/u'],
    ['/a.txt', '/'],
    ['C:\\x\\a.txt', 'C:\\x'],
    ['\\a.txt', '\\'],
    ['a.txt', ''],
  ])('directory of %s is %j', (path, dir) => {
    expect(directory(path)).toBe(dir);
  });

  it('joins a directory and a name once', () => {
    expect(joinPath('/home/u', 'a.ts')).toBe('/home/u/a.ts');
    expect(joinPath('/', 'a.ts')).toBe('/a.ts');
    expect(joinPath('', 'a.ts')).toBe('a.ts');
  });

  it('changes the save-settings key with each of its three fields', () => {
    const base = { encoding: 'UTF-8', bom: false, eol: 'lf' as const };
    const keys = [base, { ...base, encoding: 'windows-1252' }, { ...base, bom: true }, { ...base, eol: 'crlf' as const }].map(
      saveKey,
    );
    expect(new Set(keys).size).toBe(4);
    expect(saveKey({ ...base })).toBe(keys[0]);
  });

  it('is modified by its text or its save settings, and clean again when both come back', () => {
    const saved = Text.of(['a', 'b']);
    const d = { saved, encoding: 'UTF-8', bom: false, eol: 'lf' as const, savedMeta: '' };
    d.savedMeta = saveKey(d);
    expect(computeModified(d, saved)).toBe(false);
    expect(computeModified(d, Text.of(['a', 'b']))).toBe(false);
    expect(computeModified(d, Text.of(['a', 'c']))).toBe(true);
    expect(computeModified({ ...d, eol: 'crlf' }, saved)).toBe(true);
    expect(computeModified({ ...d, bom: true }, saved)).toBe(true);
  });

  it('tells texts of many leaves equal or not, a text replaced whole and undone included', () => {
    const lines = Array.from({ length: 5000 }, (_, i) => `ligne ${i}`);
    const old = Text.of(lines);
    const replaced = old.replace(0, old.length, Text.of(lines.map((l) => l.toUpperCase())));
    const undone = replaced.replace(0, replaced.length, old);
    const edited = (at: number, line: string) => Text.of(lines.map((l, i) => (i === at ? line : l)));
    expect(undone === old).toBe(false);
    expect(sameText(undone, old)).toBe(true);
    expect(sameText(Text.of([...lines]), old)).toBe(true);
    for (const at of [0, 31, 32, 2500, 4999]) expect(sameText(edited(at, `ligne ${at}!`), old)).toBe(false);
    expect(sameText(Text.of(['ab', 'c']), Text.of(['a', 'bc']))).toBe(false);
    expect(sameText(replaced, old)).toBe(false);
  });

  it('numbers untitled documents with the smallest free number', () => {
    expect(nextUntitled([])).toBe(1);
    expect(nextUntitled([1, 2, 3])).toBe(4);
    expect(nextUntitled([1, 3])).toBe(2);
    expect(nextUntitled([2])).toBe(1);
  });
});

describe('a text collected from slices', () => {
  it.each(['', '\n', 'a', 'ab\n\ncd\n', '\nune\ndeux 😀\n\ntrois'])('%j cut at every place gives the same lines', (text) => {
    for (let cut = 0; cut <= text.length; cut++)
      for (let second = cut; second <= text.length; second++) {
        const lines = new LineCollector();
        for (const part of [text.slice(0, cut), text.slice(cut, second), text.slice(second)]) lines.add(part);
        const longest = Math.max(...text.split('\n').map((l) => l.length));
        expect(lines.longest).toBe(longest);
        const collected = lines.finish();
        expect(collected.eq(Text.of(text.split('\n')))).toBe(true);
      }
  });
});
