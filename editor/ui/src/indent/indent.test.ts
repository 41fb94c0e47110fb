import { describe, expect, it } from 'vitest';
import { detectIndent } from './index';

const lines = (...l: string[]) => l.join('\n');

describe('indentation detection', () => {
  it.each([
    [
      '2 spaces with occasional 4-space steps',
      lines('a', '  b', '    c', '  d', '    e', '  f', 'g', '  h', 'i', '  j'),
      { tabs: false, width: 2 },
    ],
    [
      'C comments with " *" do not count',
      lines('/**', ' * doc', ' * more', ' */', 'int f() {', '    return 1;', '}', 'int g() {', '    return 2;', '}'),
      { tabs: false, width: 4 },
    ],
    ['mostly tabs', lines('f() {', '\ta();', '\tb();', '\t\tc();', '  d', '}'), { tabs: true, width: 0 }],
    ['blank lines only', lines('', '   ', '\t', ''), null],
    ['no indentation', lines('a', 'b', 'c'), null],
    ['steps above 8 only', lines('a', '          b', 'c', '          d'), null],
    ['a tie goes to the smaller step', lines('a', '  b', 'c', '    d', 'e'), { tabs: false, width: 2 }],
  ])('%s', (_name, text, expected) => expect(detectIndent(text)).toEqual(expected));

  it('reads no further than its line limit', () => {
    const text = lines('a', 'b', 'c', '\tx', '\ty');
    expect(detectIndent(text, 3)).toBe(null);
    expect(detectIndent(text, 5)).toEqual({ tabs: true, width: 0 });
  });
});
