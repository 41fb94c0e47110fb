// The changes that lead from a text a document had to the text it has now, while they stay small: a large
// file edited a little is saved as its file and these changes, and its text never travels whole.
import { ChangeSet, type Text } from '@codemirror/state';

/** How many characters a change set puts in, line breaks counted as one. */
export function insertedLength(changes: ChangeSet): number {
  let length = 0;
  changes.iterChanges((_fromA, _toA, _fromB, _toB, inserted) => {
    length += inserted.length;
  });
  return length;
}

/** Past this much inserted text, the changes since a text are no longer followed: the text goes whole. */
export const FOLLOWED_INSERTS = 1024 * 1024;

/** Texts followed at once: the one the file on disk holds, and the one a save in flight is writing. */
const MARKS = 2;

interface Mark {
  from: Text;
  changes: ChangeSet;
  inserted: number;
}

export class ChangesSince {
  private marks: Mark[] = [];

  constructor(private now: Text) {}

  /** Follows the changes made from `text` on; only the text the document has now can be followed. */
  mark(text: Text): void {
    if (text !== this.now || this.marks.some((m) => m.from === text)) return;
    this.marks.push({ from: text, changes: ChangeSet.empty(text.length), inserted: 0 });
    if (this.marks.length > MARKS) this.marks.shift();
  }

  /**
   * Follows from `text` alone, a new source's: the texts followed before are let go, so that a text
   * replaced by a reload is not held for them.
   */
  only(text: Text | null): void {
    this.marks = this.marks.filter((m) => m.from === text);
    if (text) this.mark(text);
  }

  /** Takes one change of the document. A change from a text not seen last ends what was followed. */
  add(from: Text, changes: ChangeSet, to: Text): void {
    if (from !== this.now) this.marks = [];
    this.now = to;
    if (this.marks.length === 0) return;
    const inserted = insertedLength(changes);
    this.marks = this.marks.filter((m) => (m.inserted += inserted) <= FOLLOWED_INSERTS);
    for (const m of this.marks) m.changes = m.changes.compose(changes);
  }

  /** The changes from `text` to `now`, when all of them were followed; else nothing. */
  since(text: Text, now: Text): ChangeSet | null {
    if (now !== this.now) return null;
    return this.marks.find((m) => m.from === text)?.changes ?? null;
  }
}
