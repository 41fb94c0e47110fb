import { describe, expect, it } from 'vitest';
import { EditorSelection, EditorState, Text, type StateCommand } from '@codemirror/state';
import * as text from './transform';

/** A document written with "|" for cursors and "<…>" for selections. */
function parse(marked: string): EditorState {
  const ranges = [];
  let doc = '';
  let start = -1;
  for (const ch of marked) {
    if (ch === '|') ranges.push(EditorSelection.cursor(doc.length));
    else if (ch === '<') start = doc.length;
    else if (ch === '>') ranges.push(EditorSelection.range(start, doc.length));
    else doc += ch;
  }
  return EditorState.create({
    doc,
    selection: EditorSelection.create(ranges),
    extensions: EditorState.allowMultipleSelections.of(true),
  });
}

function show(state: EditorState): string {
  const doc = state.doc.toString();
  const marks: [number, string][] = [];
  for (const r of state.selection.ranges) {
    if (r.empty) marks.push([r.head, '|']);
    else marks.push([r.from, '<'], [r.to, '>']);
  }
  marks.sort((a, b) => b[0] - a[0]);
  let out = doc;
  for (const [at, mark] of marks) out = out.slice(0, at) + mark + out.slice(at);
  return out;
}

/** Runs a command on a marked document; answers the marked result, or null when it did nothing. */
function run(command: StateCommand, marked: string): string | null {
  let state = parse(marked);
  const applied = command({ state, dispatch: (tr) => (state = tr.state) });
  return applied ? show(state) : null;
}

const upper = text.transformCommand('word', text.upper);
const lower = text.transformCommand('word', text.lower);
const sortAsc = text.transformCommand('lines', text.sortAsc);
const sortDesc = text.transformCommand('lines', text.sortDesc);
const trim = text.transformCommand('lines', text.trimTrailing);
const toSpaces = text.transformCommand('lines', text.tabsToSpaces(4));
const toTabs = text.transformCommand('lines', text.spacesToTabs(4));

describe('text transformations', () => {
  it.each([
    ['upper: the word at the cursor, cursor kept', upper, 'un él|éphant gris', 'un ÉL|ÉPHANT gris'],
    ['upper: only the two selected letters', upper, 'é<lé>phant', 'é<LÉ>phant'],
    ['upper: no word at the cursor', upper, 'mot  |  mot', null],
    ['upper: one cursor in a word, one outside', upper, 'ab|  | cd', 'AB|  | cd'],
    ['upper: a combining accent stays', upper, '<cafe\u0301 e\u0301te\u0301>', '<CAFE\u0301 E\u0301TE\u0301>'],
    ['upper: astral letters', upper, '<\u{10428}é>', '<\u{10400}É>'],
    ['upper: the text grows, the cursor stays', upper, 'stra|ße', 'STRA|SSE'],
    ['upper: empty document', upper, '|', null],
    ['lower', lower, '<ÉCOLE> Ça', '<école> Ça'],
    ['sortAsc: numbers by value, case ignored', sortAsc, 'item10\nitem2|\nItem1', 'Item1\nitem2\n|item10'],
    ['sortAsc: accents and case equal keep their order', sortAsc, 'été\nf\nete\nÉTÉ\nEte|', 'été\nete\nÉTÉ\nEte\nf|'],
    ['sortDesc: equal lines reversed', sortDesc, '<été\nete\nÉTÉ\nEte\na>', '<Ete\nÉTÉ\nete\nété\na>'],
    ['sortAsc: the final line break moves to the top', sortAsc, 'b\na\n|', '\na\nb|'],
    ['sortAsc: a selection widened to whole lines', sortAsc, 'z\nc<c\nb>b\na', 'z\n<bb\ncc>\na'],
    ['sortAsc: a selection ending at the end without a line break', sortAsc, 'a\n<c\nb>', 'a\n<b\nc>'],
    ['sortAsc: empty document', sortAsc, '|', '|'],
    ['trimTrailing: selected lines 3 to 5 only', trim, 'a \nb \n<c \nd\t\ne > \nf ', 'a \nb \n<c\nd\ne>\nf '],
    ['trimTrailing: two ranges on one line, trimmed once', trim, 'x<a>  <b>  \nk  ', '<xa  b>\nk  '],
    ['tabsToSpaces: two leading tabs are 8 spaces', toSpaces, '\t\tx\ty|', '     |   x\ty'],
    ['spacesToTabs: 10 spaces are 2 tabs and 2 spaces', toTabs, '|          x    y', '|\t\t  x    y'],
    ['spacesToTabs: fewer spaces than a width stay', toTabs, '<   x>', '<   x>'],
  ] as const)('%s', (_name, command, input, expected) => expect(run(command, input)).toBe(expected));

  it('sorts text that had CRLF line endings into line feeds only', () => {
    let state = EditorState.create({ doc: 'b\r\na\r\nc' });
    sortAsc({ state, dispatch: (tr) => (state = tr.state) });
    expect(state.doc.toString()).toBe('a\nb\nc');
  });

  it('is one undoable step marked as input', () => {
    let state = parse('<b\na>');
    sortAsc({
      state,
      dispatch: (tr) => {
        expect(tr.isUserEvent('input')).toBe(true);
        expect(tr.scrollIntoView).toBe(true);
        state = tr.state;
      },
    });
    expect(state.doc.toString()).toBe('a\nb');
  });
});

describe('a large span transformed a block at a time', () => {
  // Lines enough for several blocks and several sorted runs; equal lines apart to show the sort stable.
  const lines = Array.from({ length: 120_000 }, (_, i) => `\t${(i * 7919) % 1000} Élise ${i % 3 ? 'b' : 'B'} et Zoé  `);
  const whole = lines.join('\n');
  const doc = Text.of(lines);
  it.each([
    ['upper', text.upper],
    ['trimTrailing', text.trimTrailing],
    ['tabsToSpaces', text.tabsToSpaces(4)],
    ['sortAsc', text.sortAsc],
    ['sortDesc', text.sortDesc],
  ])('%s gives what the whole string gives', async (_name, transform) => {
    const done: number[] = [];
    const result = await text.transformSpan(doc, 0, doc.length, transform, async (d) => void done.push(d));
    expect(result.text.toString()).toBe(transform(whole));
    expect(result.longest).toBe(
      Math.max(
        ...transform(whole)
          .split('\n')
          .map((l) => l.length),
      ),
    );
    expect(done.length).toBeGreaterThan(1);
    expect(done.every((d, i) => d >= 0 && d <= 1 && (i === 0 || d >= done[i - 1]))).toBe(true);
  });
});
