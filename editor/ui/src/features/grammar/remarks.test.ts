import { describe, expect, it } from 'vitest';
import { decideMode } from './mode';
import { IgnoreList, toDiagnostics, type Remark } from './remarks';

const remark = (r: Partial<Remark>): Remark => ({
  from: 0,
  to: 4,
  rule: 'ORTH',
  category: 'Spelling',
  message: 'Faute',
  suggestions: [],
  ...r,
});

describe('remarks as diagnostics', () => {
  const text = 'fote 😀 ici';

  it('drop impossible ranges and keep the others', () => {
    const cases: [Partial<Remark>, boolean][] = [
      [{ from: 0, to: 4 }, true],
      [{ from: 4, to: 4 }, false],
      [{ from: 5, to: 3 }, false],
      [{ from: 8, to: text.length }, true],
      [{ from: 8, to: text.length + 1 }, false],
      [{ from: 5, to: 7 }, true],
      [{ from: 6, to: 8 }, false], // starts between the two halves of 😀
      [{ from: 4, to: 6 }, false], // ends between them
      [{ from: -1, to: 2 }, false],
      [{ from: 0.5, to: 2 }, false],
    ];
    for (const [r, kept] of cases)
      expect(toDiagnostics([remark(r)], text, new IgnoreList()).length, JSON.stringify(r)).toBe(kept ? 1 : 0);
  });

  it('take severity and source line from the category', () => {
    const cases: [string, string, string][] = [
      ['Spelling', 'error', 'UvakCorrect · Orthographe'],
      ['Grammar', 'hint', 'UvakCorrect · Grammaire'],
      ['Typography', 'warning', 'UvakCorrect · Typographie'],
      ['Style', 'warning', 'UvakCorrect · Style'],
      ['Regional', 'warning', 'UvakCorrect · Particularité régionale'],
      ['Bizarre', 'warning', 'UvakCorrect'],
      ['', 'warning', 'UvakCorrect'],
      ['toString', 'warning', 'UvakCorrect'],
    ];
    for (const [category, severity, source] of cases) {
      const [d] = toDiagnostics([remark({ category })], text, new IgnoreList());
      expect([d.severity, d.source], category).toEqual([severity, source]);
    }
  });

  it('give an empty message the fallback text and offer five suggestions then "Ignorer"', () => {
    const [d] = toDiagnostics(
      [remark({ message: '', suggestions: ['a', 'b', 'c', 'd', 'e', 'f', 'g'] })],
      text,
      new IgnoreList(),
    );
    expect(d.message).toBe("Remarque d'UvakCorrect");
    expect(d.actions!.map((a) => a.name)).toEqual(['a', 'b', 'c', 'd', 'e', 'Ignorer']);
  });

  it('leave out ignored pairs and duplicates', () => {
    const ignored = new IgnoreList();
    ignored.add('ORTH', 'fote');
    const remarks = [
      remark({}),
      remark({ rule: 'AUTRE' }),
      remark({ rule: 'AUTRE' }),
      remark({ from: 8, to: 11, rule: 'ORTH' }),
      remark({ from: 8, to: 11, rule: 'ORTH', message: 'Autre message' }),
    ];
    const kept = toDiagnostics(remarks, text, ignored).map((d) => [d.from, d.message]);
    expect(kept).toEqual([
      [0, 'Faute'],
      [8, 'Faute'],
      [8, 'Autre message'],
    ]);
  });

  it('survive thousands of remarks', () => {
    const long = 'fote '.repeat(5000);
    const remarks = Array.from({ length: 5000 }, (_, i) => remark({ from: i * 5, to: i * 5 + 4 }));
    expect(toDiagnostics(remarks, long, new IgnoreList())).toHaveLength(5000);
  });
});

describe('a document is checked', () => {
  const on = { spelling: true, spellInternational: false };
  const enabled = { installed: true, enabled: true };
  it('only when all four conditions hold', () => {
    const cases: [Parameters<typeof decideMode>, string][] = [
      [[on, enabled, 'plain', 10], 'qc'],
      [[{ ...on, spellInternational: true }, enabled, 'markdown', 10], 'intl'],
      [[{ ...on, spelling: false }, enabled, 'plain', 10], 'off'],
      [[on, { installed: true, enabled: false }, 'plain', 10], 'off'],
      [[on, null, 'plain', 10], 'off'],
      [[on, enabled, 'python', 10], 'off'],
      [[on, enabled, 'plain', 200_000], 'qc'],
      [[on, enabled, 'plain', 200_001], 'off'],
    ];
    for (const [args, mode] of cases) expect(decideMode(...args), JSON.stringify(args)).toBe(mode);
  });
});
