// What the recovery feature keeps of a document between two sends, and how a journal becomes a text again.
import { ChangeSet, Text } from '@codemirror/state';
import { SLICE_UNITS } from '../../bridge';
import { displayName, insertedLength, type Doc } from '../../doc';

/** The document's record as its entry holds it: what reopens it as it was. */
export interface EntryMeta {
  path: string | null;
  title: string;
  encoding: string;
  bom: boolean;
  eol: string;
  lang: string;
  langAuto: boolean;
  stat: Doc['stat'];
  length: number;
}

export function entryMeta(doc: Doc): EntryMeta {
  return {
    path: doc.path,
    title: displayName(doc),
    encoding: doc.encoding,
    bom: doc.bom,
    eol: doc.eol,
    lang: doc.lang,
    langAuto: doc.langAuto,
    stat: doc.stat,
    length: doc.view.state.doc.length,
  };
}

/** The record without what changes at every key, to tell whether it needs sending again. */
export function metaKey(meta: EntryMeta): string {
  const { length: _, ...rest } = meta;
  return JSON.stringify(rest);
}

/**
 * The journal is written again from a new base once it outgrows the document, and in any case before its
 * change sets, which travel inside JSON when they are read back, outgrow one text slice.
 */
export function compactAt(length: number): number {
  return Math.min(Math.max(length, 64 * 1024), SLICE_UNITS);
}

/** Change sets larger than this go as a new base: a pasted book travels as text, never in JSON. */
export const LARGE_BATCH = 1024 * 1024;

/**
 * At least the length of the change set's JSON, told without writing it: written, the JSON of a replaced
 * gibibyte would hold the window for seconds only to be thrown away for being above `LARGE_BATCH`.
 */
export function jsonLengthAtLeast(changes: ChangeSet): number {
  return insertedLength(changes);
}

/** Changes made since the last send, composed into one change set. */
export class Pending {
  private changes: ChangeSet | null = null;
  /** When the first change not yet sent was made. */
  since = 0;

  add(changes: ChangeSet, now: number): void {
    if (!this.changes) this.since = now;
    this.changes = this.changes ? this.changes.compose(changes) : changes;
  }

  get empty(): boolean {
    return !this.changes;
  }

  /** The composed change set, and nothing pending afterwards. */
  take(): ChangeSet | null {
    const taken = this.changes;
    this.changes = null;
    return taken;
  }

  clear(): void {
    this.changes = null;
  }
}

export interface Rebuilt {
  text: Text;
  /** Change sets that could not apply: the text stops at the last one that did. */
  broken: boolean;
}

/** The base text with a journal's change sets applied in order. */
export function rebuild(base: string | Text, changes: readonly unknown[]): Rebuilt {
  let text = typeof base === 'string' ? Text.of(base.split('\n')) : base;
  for (const json of changes) {
    try {
      const set = ChangeSet.fromJSON(json);
      if (set.length !== text.length) return { text, broken: true };
      text = set.apply(text);
    } catch {
      return { text, broken: true };
    }
  }
  return { text, broken: false };
}
