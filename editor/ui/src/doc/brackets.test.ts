// The plain bracket scan stops at its limit of 10,000 characters, inside a line as between lines
// (the mend of scripts/package-mends.ts): a caret beside a bracket of a minified file of a hundred
// million characters no longer walks the whole line.
import { describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { matchBrackets } from '@codemirror/language';

const far = 'a'.repeat(20_000);
const near = 'a'.repeat(9_000);

describe('the match of a bracket the syntax tree does not know', () => {
  // text, caret, direction, then null (nothing to show), 'unmatched', or where the match starts.
  const cases: [string, string, number, -1 | 1, null | 'unmatched' | number][] = [
    ['a pair', '[ab]', 0, 1, 3],
    ['a pair, backwards', '[ab]', 4, -1, 0],
    ['within the limit on one line', `[${near}]`, 0, 1, near.length + 1],
    ['within the limit across lines', `[\n${near}\n]`, 0, 1, near.length + 3],
    ['within the limit, backwards', `[${near}]`, near.length + 2, -1, 0],
    ['past the limit on one line', `[${far}]`, 0, 1, null],
    ['past the limit, backwards', `[${far}]`, far.length + 2, -1, null],
    ['past the limit across lines', `[\n${near}\n${near}\n]`, 0, 1, null],
    ['never closed, the end of the text within the limit', `[${near}`, 0, 1, 'unmatched'],
    ['never closed, the end of the text past the limit', `[${far}`, 0, 1, null],
    ['never opened, backwards', `${near}]`, near.length + 1, -1, 'unmatched'],
  ];
  it.each(cases)('%s', (_name, text, caret, dir, expected) => {
    const match = matchBrackets(EditorState.create({ doc: text }), caret, dir);
    if (expected === null) expect(match).toBeNull();
    else if (expected === 'unmatched') expect([match?.matched, match?.end]).toEqual([false, undefined]);
    else expect(match).toMatchObject({ matched: true, end: { from: expected } });
  });
});
