import { describe, expect, it } from 'vitest';
import { encodingLabel, encodings, eolShort, sameEncoding } from './index';

describe('encoding and line-ending labels', () => {
  it.each([
    ['UTF-8', false, 'UTF-8'],
    ['utf-8', true, 'UTF-8 avec BOM'],
    ['UTF-16LE', true, 'UTF-16 LE'],
    ['UTF-16LE', false, 'UTF-16 LE sans BOM'],
    ['utf-16be', false, 'UTF-16 BE sans BOM'],
    ['windows-1252', false, 'Windows-1252'],
    ['WINDOWS-1251', false, 'Windows-1251'],
    ['macintosh', false, 'Mac Roman'],
    ['Shift_JIS', false, 'Shift_JIS'],
    ['x-unknown-thing', false, 'x-unknown-thing'],
  ])('%s (mark %s) shows as %s', (name, bom, label) => expect(encodingLabel(name, bom)).toBe(label));

  it.each([
    ['lf', 'LF'],
    ['crlf', 'CRLF'],
    ['cr', 'CR'],
    ['nl', 'LF'],
  ])('%s is %s in short', (id, short) => expect(eolShort(id)).toBe(short));

  it('offers 24 rows, UTF-8 first, each told apart by its name and mark', () => {
    expect(encodings.length).toBe(24);
    expect(encodings[0]).toEqual({ encoding: 'UTF-8', bom: false, label: 'UTF-8' });
    const keys = new Set(encodings.map((e) => `${e.encoding.toLowerCase()} ${e.bom}`));
    expect(keys.size).toBe(24);
    expect(sameEncoding('utf-8', true, 'UTF-8', true)).toBe(true);
    expect(sameEncoding('UTF-8', false, 'UTF-8', true)).toBe(false);
  });
});
