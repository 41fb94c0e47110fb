import { describe, expect, it } from 'vitest';
import { normalizeError } from './errors';

describe('backend errors', () => {
  it.each([
    [
      { code: 'notfound', message: '« /a » introuvable' },
      { code: 'notfound', message: '« /a » introuvable' },
    ],
    [
      { code: 'unmappable', message: 'x', ch: 'ā', line: 3 },
      { code: 'unmappable', message: 'x', ch: 'ā', line: 3 },
    ],
    ['Command read_text not found', { code: 'io', message: 'Command read_text not found' }],
    [{ message: 'sans code' }, { code: 'io', message: '{"message":"sans code"}' }],
    [null, { code: 'io', message: 'null' }],
    [42, { code: 'io', message: '42' }],
    [undefined, { code: 'io', message: 'undefined' }],
    [new TypeError('Failed to fetch'), { code: 'io', message: 'Failed to fetch' }],
    [
      { code: 'special', message: '« /tmp/caf\uf7e9 » refusé' },
      { code: 'special', message: '« /tmp/caf\\xE9 » refusé' },
    ],
    ['« /\uf7ff » : fichier introuvable', { code: 'io', message: '« /\\xFF » : fichier introuvable' }],
  ])('%j becomes %j', (value, expected) => {
    expect(normalizeError(value)).toEqual(expected);
  });
});
