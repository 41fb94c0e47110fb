import { describe, expect, it } from 'vitest';
import { ChangeSet, Text } from '@codemirror/state';
import shared from '../../../../tests/support/change_sets.json';

// The cases the backend's save from changes runs too: both sides read a change set the same way.
const table = shared as { cases: { name: string; text: string; changes: unknown; result: string | null }[] };

describe('the shared change sets', () => {
  it.each(table.cases.map((c) => [c.name, c] as const))('%s', (_, c) => {
    const text = Text.of(c.text.split('\n'));
    const apply = () => ChangeSet.fromJSON(c.changes).apply(text).toString();
    if (c.result === null) expect(apply).toThrow();
    else expect(apply()).toBe(c.result);
  });
});
