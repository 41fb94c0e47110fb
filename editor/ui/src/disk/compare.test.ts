import { describe, expect, it } from 'vitest';
import { compareStat } from './compare';

const stat = (exists: boolean, mtime = 1000, size = 10) => ({ exists, mtime, size });

describe('a file on disk against what the editor knew', () => {
  it.each([
    ['unchanged', stat(true), stat(true), null],
    ['deleted', stat(true), stat(false, 0, 0), 'deleted'],
    ['still absent', stat(false, 0, 0), stat(false, 0, 0), null],
    ['created where nothing was', stat(false, 0, 0), stat(true), 'changed'],
    ['touched: only the time differs', stat(true), stat(true, 1001), 'changed'],
    ['same time, other size', stat(true), stat(true, 1000, 11), 'changed'],
    ['an older time still differs', stat(true), stat(true, 999), 'changed'],
  ] as const)('%s', (_name, known, now, expected) => expect(compareStat(known, now)).toBe(expected));
});
