import { ChangeSet, EditorState, RangeSet, RangeValue, Text } from '@codemirror/state';
import { describe, expect, it } from 'vitest';

// A gibibyte log holds more than 1e9 characters: past the component's old "past every position".
// The lines share one string, so the text costs the tree and not the characters.
const LINE = 'x'.repeat(99);
const doc = Text.of(new Array(10_500_000).fill(LINE));
const end = doc.length;

class Mark extends RangeValue {}
const mark = new Mark();

// Unmended, the cases below go round in circles instead of failing: look at the end marker first.
const widened = RangeSet.empty.iter().from > end;
const mended = it.runIf(widened);

describe('positions past a thousand million', () => {
  it('has a text long enough to need them, and an end marker past it', () => {
    expect(end).toBeGreaterThan(1_040_000_000);
    expect(widened).toBe(true);
  });

  mended('finds ranges and steps a cursor there', () => {
    const places = [5, 999_999_990, 1_000_000_010, end - 1];
    const set = RangeSet.of(places.map((p) => mark.range(p, p + 1)));
    const seen: number[] = [];
    set.between(0, end, (from) => {
      seen.push(from);
    });
    expect(seen).toEqual(places);

    const stepped: number[] = [];
    for (const cursor = set.iter(1_000_000_000); cursor.value; cursor.next()) stepped.push(cursor.from);
    expect(stepped).toEqual(places.slice(2));
    expect(set.map(ChangeSet.of({ from: 0, insert: 'ab' }, end)).size).toBe(4);
  });

  mended('types, filters and maps at the end', () => {
    const state = EditorState.create({
      doc,
      selection: { anchor: end },
      // A filter that keeps every change goes through the change set's own filtering.
      extensions: EditorState.changeFilter.of(() => [0, 1]),
    });
    const typed = state.update(state.replaceSelection('é')).state;
    expect(typed.doc.length).toBe(end + 1);
    expect(typed.doc.sliceString(end - 3)).toBe('xxxé');
    expect(typed.selection.main.head).toBe(end + 1);
    expect(typed.doc.lineAt(end + 1).number).toBe(10_500_000);
  });

  mended('appends a long text to a long text whole', () => {
    const twice = doc.append(doc);
    expect(twice.length).toBe(2 * end);
    expect(twice.sliceString(2 * end - 2)).toBe('xx');
    expect(twice.lines).toBe(21_000_000 - 1);
  });
});
