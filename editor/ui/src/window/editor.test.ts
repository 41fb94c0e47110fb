import { describe, expect, it } from 'vitest';
import { Text } from '@codemirror/state';
import { hasWideLine, WRAP_FORCED } from './editor';

/** What the tree walk must answer: a look at every line touching the range. */
function lineByLine(doc: Text, from: number, to: number): boolean {
  for (let n = doc.lineAt(from).number; n <= doc.lineAt(to).number; n++) if (doc.line(n).length > WRAP_FORCED) return true;
  return false;
}

describe('a line too wide to show unwrapped', () => {
  // 200,000 short lines make a tree several levels deep; the wide line stands at its start, in its
  // middle, at its end, in a part appended to the tree, or nowhere.
  const short = Array.from({ length: 200_000 }, (_, n) => `ligne ${n} é`);
  const wide = 'x'.repeat(WRAP_FORCED + 1);
  const justShort = 'x'.repeat(WRAP_FORCED);
  const texts: [string, Text][] = [
    ['none', Text.of(short)],
    ['one just short of it', Text.of([...short.slice(0, 1000), justShort, ...short.slice(1000)])],
    ['first', Text.of([wide, ...short])],
    ['in the middle', Text.of([...short.slice(0, 123_457), wide, ...short.slice(123_457)])],
    ['last', Text.of([...short, wide])],
    ['alone', Text.of([wide])],
    ['appended to a tree', Text.of(short).append(Text.of(['', wide]))],
  ];
  it.each(texts)('%s', (_name, doc) => {
    const wideAt = Array.from({ length: doc.lines }, (_, i) => i + 1).find((n) => doc.line(n).length > WRAP_FORCED);
    const around = wideAt ? doc.line(wideAt) : doc.line(Math.ceil(doc.lines / 2));
    const ranges: [number, number][] = [
      [0, doc.length],
      [around.from, around.from],
      [around.to, around.to],
      [Math.max(0, around.from - 1), Math.max(0, around.from - 1)],
      [Math.min(doc.length, around.to + 1), doc.length],
      [0, Math.max(0, around.from - 2)],
    ];
    for (const [from, to] of ranges) expect(hasWideLine(doc, from, to), `${from}..${to}`).toBe(lineByLine(doc, from, to));
  });
});
