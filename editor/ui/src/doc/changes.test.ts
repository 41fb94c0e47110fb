import { describe, expect, it } from 'vitest';
import { EditorState, Text, type ChangeSpec } from '@codemirror/state';
import { ChangesSince, FOLLOWED_INSERTS } from './changes';

/** A document whose every change goes through a follower, as the window's editors do. */
function followed(text: string) {
  let state = EditorState.create({ doc: text });
  const changes = new ChangesSince(state.doc);
  return {
    changes,
    get doc() {
      return state.doc;
    },
    change(spec: ChangeSpec) {
      const tr = state.update({ changes: spec });
      changes.add(state.doc, tr.changes, tr.state.doc);
      state = tr.state;
    },
    /** The text replaced behind the follower's back, as a new editor state would. */
    replaceUnseen(text: string) {
      state = EditorState.create({ doc: text });
    },
  };
}

describe('changes followed since a text', () => {
  it('leads from the marked text to the text now, composed into one change set', () => {
    const d = followed('un\ndeux\ntrois');
    const source = d.doc;
    d.changes.mark(source);
    d.change({ from: 0, insert: '« ' });
    d.change({ from: 5, to: 9, insert: 'DEUX' });
    d.change({ from: d.doc.length, insert: '\n' });
    const set = d.changes.since(source, d.doc);
    expect(set).not.toBeNull();
    expect(set!.apply(source).toString()).toBe(d.doc.toString());
    expect(set!.toJSON()).toEqual([[0, '« '], 3, [4, 'DEUX'], 6, [0, '', '']]);
  });

  it('follows a save in flight beside the source, each from its own text', () => {
    const d = followed('abc');
    const source = d.doc;
    d.changes.mark(source);
    d.change({ from: 3, insert: 'd' });
    const saving = d.doc;
    d.changes.mark(saving);
    d.change({ from: 0, insert: '>' });
    expect(d.changes.since(saving, d.doc)!.toJSON()).toEqual([[0, '>'], 4]);
    expect(d.changes.since(source, d.doc)!.apply(source).toString()).toBe('>abcd');
    // A third mark lets go of the oldest.
    const third = d.doc;
    d.changes.mark(third);
    expect(d.changes.since(source, d.doc)).toBeNull();
    expect(d.changes.since(saving, d.doc)).not.toBeNull();
  });

  it.each([
    ['a text replaced unseen', (d: ReturnType<typeof followed>) => d.replaceUnseen('autre')],
    [
      'more inserted than is followed',
      (d: ReturnType<typeof followed>) => d.change({ from: 0, insert: 'x'.repeat(FOLLOWED_INSERTS + 1) }),
    ],
  ])('knows nothing after %s', (_, act) => {
    const d = followed('abc');
    const source = d.doc;
    d.changes.mark(source);
    act(d);
    d.change({ from: 0, insert: 'y' });
    expect(d.changes.since(source, d.doc)).toBeNull();
  });

  it('lets go of every other text for a new source', () => {
    const d = followed('abc');
    const old = d.doc;
    d.changes.mark(old);
    d.change({ from: 0, to: 3, insert: 'relu' });
    const reloaded = d.doc;
    d.changes.only(reloaded);
    d.change({ from: 4, insert: '!' });
    expect(d.changes.since(old, d.doc)).toBeNull();
    expect(d.changes.since(reloaded, d.doc)!.toJSON()).toEqual([4, [0, '!']]);
    d.changes.only(null);
    expect(d.changes.since(reloaded, d.doc)).toBeNull();
  });

  it('marks only the text the document has now, and answers only for it', () => {
    const d = followed('abc');
    const before = d.doc;
    d.change({ from: 0, insert: 'z' });
    d.changes.mark(before);
    expect(d.changes.since(before, d.doc)).toBeNull();
    d.changes.mark(d.doc);
    expect(d.changes.since(d.doc, Text.of(['zabc']))).toBeNull();
  });
});
