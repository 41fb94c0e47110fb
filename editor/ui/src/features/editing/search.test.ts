import { describe, expect, it } from 'vitest';
import { EditorSelection, EditorState, Text } from '@codemirror/state';
import { SearchQuery } from '@codemirror/search';
import { replaceEveryMatch } from './search';

// Some three million characters: the matches are looked for in several windows of lines.
const lines = Array.from({ length: 40_000 }, (_, i) => `${i % 7 ? 'INFO' : 'info'} ligne ${i} : Élise a vu l'INFORMATION, fin`);
const big = lines.join('\n');
const doc = Text.of(lines);
const go = async () => true;

async function replaced(config: ConstructorParameters<typeof SearchQuery>[0], head = 0) {
  const state = EditorState.create({ doc, selection: EditorSelection.cursor(head) });
  const result = await replaceEveryMatch(state, new SearchQuery(config), go);
  return { ...result!, text: result!.text.toString() };
}

describe('every match replaced a window of lines at a time', () => {
  it.each([
    ['case-sensitive text', { search: 'INFO', replace: 'Info', caseSensitive: true }, big.replaceAll('INFO', 'Info')],
    ['any case', { search: 'info', replace: 'x' }, big.replace(/info/gi, 'x')],
    ['whole words', { search: 'INFO', replace: 'I', caseSensitive: true, wholeWord: true }, big.replace(/\bINFO\b/g, 'I')],
    [
      'groups of an expression',
      { search: '(\\d+) : (É)', replace: '$2$1$$$&', regexp: true },
      big.replace(/(\d+) : (É)/g, '$2$1$$$&'),
    ],
    ['an anchored expression', { search: '^i', replace: 'I', regexp: true, caseSensitive: true }, big.replace(/^i/gm, 'I')],
    ['a search across lines', { search: 'fin\\ninfo', replace: '|' }, big.replace(/fin\ninfo/gi, '|')],
    [
      'a replacement with a line break',
      { search: ', fin', replace: '\\n-', caseSensitive: true },
      big.replaceAll(', fin', '\n-'),
    ],
    ['lines joined into one', { search: '\\n', replace: ' ' }, big.replaceAll('\n', ' ')],
    ['nothing found', { search: 'absent', replace: 'x' }, big],
  ])('%s', async (_name, config, expected) => {
    const { text, count, longest } = await replaced(config);
    expect(text.length).toBe(expected.length);
    expect(text === expected).toBe(true);
    expect(longest).toBe(Math.max(...expected.split('\n').map((l) => l.length)));
    expect(count).toBeGreaterThanOrEqual(text === big ? 0 : 1);
  });

  it('the cursor keeps its place among the replaced matches', async () => {
    const at = big.indexOf('ligne 20000 ');
    const { text, head } = await replaced({ search: 'INFO', replace: 'I', caseSensitive: true }, at);
    expect(text.slice(head, head + 12)).toBe('ligne 20000 ');
  });

  it('stops with nothing built when told to', async () => {
    const state = EditorState.create({ doc });
    let turns = 0;
    const result = await replaceEveryMatch(state, new SearchQuery({ search: 'ligne', replace: 'l' }), async () => ++turns < 2, 0);
    expect(result).toBeNull();
  });
});
