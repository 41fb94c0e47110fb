import { describe, expect, it } from 'vitest';
import { defaultPrefs, editorFontFamily, editorFontSize, isDark, normalizePrefs, zoomBy, type Prefs } from './index';

const stack =
  'ui-monospace, "Hack", "Noto Sans Mono", "DejaVu Sans Mono", "Liberation Mono", "Cascadia Mono", Menlo, Consolas, monospace';

describe('normalising a stored or received record', () => {
  it.each<[string, unknown, Partial<Prefs>]>([
    ['nothing', undefined, {}],
    ['null', null, {}],
    ['a number', 42, {}],
    ['a text', '{"theme":"dark"}', {}],
    ['an array', [{ theme: 'dark' }], {}],
    ['fontSize 100', { fontSize: 100 }, { fontSize: 72 }],
    ['fontSize 3', { fontSize: 3 }, { fontSize: 6 }],
    ['fontSize 13.6', { fontSize: 13.6 }, { fontSize: 14 }],
    ['fontSize as text', { fontSize: '20' }, {}],
    ['fontSize NaN and infinity', { fontSize: NaN, zoom: Infinity }, {}],
    ['fontSize huge', { fontSize: 1e308 }, { fontSize: 72 }],
    ['zoom 7', { zoom: 7 }, { zoom: 4 }],
    ['zoom 0.1', { zoom: 0.1 }, { zoom: 0.5 }],
    ['zoom 1.234', { zoom: 1.234 }, { zoom: 1.2 }],
    ['zoom -3', { zoom: -3 }, { zoom: 0.5 }],
    ['indentWidth 2.5', { indentWidth: 2.5 }, {}],
    ['indentWidth 40', { indentWidth: 40 }, { indentWidth: 16 }],
    ['indentWidth 0', { indentWidth: 0 }, { indentWidth: 1 }],
    ['theme unknown', { theme: 'blue' }, {}],
    ['theme dark', { theme: 'dark' }, { theme: 'dark' }],
    ['wrap as text', { wrap: 'true' }, {}],
    ['showWhitespace as 1', { showWhitespace: 1 }, {}],
    ['switches off', { wrap: false, lineNumbers: false, spelling: false }, { wrap: false, lineNumbers: false, spelling: false }],
    ['nested objects and null', { theme: { v: 'dark' }, zoom: null, lineNumbers: [false] }, {}],
    ['unknown keys', { colour: 'red', __proto__x: 1 }, {}],
    ['a font with ; { } < >', { fontFamily: '  a;b{c}d<e>f  ' }, { fontFamily: 'abcdef' }],
    ['a font as a number', { fontFamily: 12 }, {}],
  ])('%s', (_name, input, expected) => {
    const out = normalizePrefs(input);
    expect(out).toEqual({ ...defaultPrefs, ...expected });
    expect(Object.keys(out).sort()).toEqual(Object.keys(defaultPrefs).sort());
  });

  it('cuts a long font name to 200 characters after removing the forbidden ones', () => {
    const out = normalizePrefs({ fontFamily: '<'.repeat(50) + 'x'.repeat(10_000) });
    expect(out.fontFamily).toBe('x'.repeat(200));
  });

  it('is stable: a normalised record normalises to itself', () => {
    const p = normalizePrefs({ theme: 'light', fontFamily: 'Fira Code', fontSize: 17, zoom: 1.3, indentWidth: 3 });
    expect(normalizePrefs(JSON.parse(JSON.stringify(p)))).toEqual(p);
  });
});

describe('zoom steps', () => {
  const steps = (from: number, n: number, by: number) => {
    let z = from;
    for (let i = 0; i < n; i++) z = zoomBy(z, by);
    return z;
  };
  it.each([
    ['ten steps in from 1', 1, 10, 1, 2],
    ['in from 3.9', 3.9, 1, 1, 4],
    ['in past 4', 3.9, 5, 1, 4],
    ['out past 0.5', 1, 20, -1, 0.5],
    ['ten steps out from 2', 2, 10, -1, 1],
    ['thirty-five in from 0.5', 0.5, 35, 1, 4],
    ['reset', 3.3, 1, 0, 1],
  ])('%s', (_name, from, n, by, expected) => {
    expect(steps(from, n, by)).toBe(expected);
  });

  it('gives the editor text size from the font size and the zoom', () => {
    expect(editorFontSize({ ...defaultPrefs, fontSize: 14, zoom: 1.5 })).toBe(21);
    expect(editorFontSize({ ...defaultPrefs, fontSize: 13, zoom: 1.1 })).toBe(14.3);
  });
});

describe('font family stacks', () => {
  it.each([
    ['', stack],
    ['Hack', `Hack, ${stack}`],
    ['Fira Code', `"Fira Code", ${stack}`],
    ['"Fira Code"', `"Fira Code", ${stack}`],
    ["O'Font", `"O'Font", ${stack}`],
    ['Fira Code, monospace', `Fira Code, monospace, ${stack}`],
    ['"A B", C', `"A B", C, ${stack}`],
  ])('%j', (family, expected) => {
    expect(editorFontFamily(family)).toBe(expected);
  });
});

describe('the dark appearance', () => {
  it.each<[Prefs['theme'], boolean, boolean]>([
    ['dark', false, true],
    ['light', true, false],
    ['system', true, true],
    ['system', false, false],
  ])('theme %s with a dark system %s', (theme, system, dark) => {
    expect(isDark({ ...defaultPrefs, theme }, system)).toBe(dark);
  });
});
